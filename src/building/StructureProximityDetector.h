#pragma once
#include "engine/core/Component.h"
#include "engine/core/Template.h"

namespace bramble {

class StructureMoveScript;

// On child 1 of every structure: the placement panel shown over the structure while it is pending.
class StructureProximityDetector : public Component {
public:
    Ref<StructureMoveScript> structuremovescript;
    TemplateRef uiPanelPrefab{"PlacementPanel"};
    Ref<GameObject> instantiatedPanel;
    float yOffset = 50.0f;
    BRAMBLE_FIELDS(StructureProximityDetector, structuremovescript, uiPanelPrefab, instantiatedPanel, yOffset)

    void OnFrame() override;
    void SpawnUI();
    void DeleteUI();
    void resetui();

private:
    Ref<GameObject> player_;
};

} // namespace bramble
