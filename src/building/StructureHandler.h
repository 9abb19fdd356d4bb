#pragma once
#include "engine/core/Component.h"
#include "engine/core/Template.h"
#include "engine/ui/UiSprite.h"
#include "farming/StructureLabels.h"
#include <string>
#include <vector>

namespace bramble {

// The structure catalogue: parallel tables indexed by structure identifier, filled by the content
// from the structure data file.
class StructureHandler : public Component, public StructureLabels {
public:
    static StructureHandler* Instance();

    std::vector<std::string> StructureName;
    std::vector<TemplateRef> StructurePrefab;
    std::vector<int> StructureBoxStyle;
    std::vector<UiSprite> StructureIcon;
    std::vector<bool> StructureUsesGrid;
    BRAMBLE_FIELDS(StructureHandler, StructureName, StructureBoxStyle)

    void OnCreate() override;
    void OnDestroy() override;

    // Whether id names a row of every table and has a template to build.
    bool IsStructure(int id) const;
    // Identifiers that arrive from a peer, a file or a box pass here before they index a table:
    // false (logged with where it came from) when the catalogue does not hold them.
    static bool Accept(Device& device, int id, const char* from);
    // The first template whose name matches the object's name with every "(Clone)" removed and
    // blanks trimmed; -1 when none does.
    int FindByObjectName(std::string_view objectName) const;
    static std::string CleanName(std::string_view name);

    // StructureLabels
    std::string StructureDisplayName(int structureID) const override;
    const UiSprite* StructureIconOf(int structureID) const override;
};

} // namespace bramble
