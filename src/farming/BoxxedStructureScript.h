#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"

namespace bramble {

// The boxed-structure item (14): carries the structure identifier it unpacks into and shows that
// structure's icon on its side; the label under the icon takes the icon's colour so the box reads
// from afar.
class BoxxedStructureScript : public NetworkedComponent {
public:
    Replicated<int> StructureID{this, "StructureID", 0};
    Ref<Image> IconImage;
    // Set by the template; not part of the saved record.
    Ref<MeshRenderer> Label;
    BRAMBLE_FIELDS(BoxxedStructureScript, StructureID, IconImage)
    bool SavedWithPlot() const override { return true; }

    void OnFirstFrame() override;
    // Shows the icon of the current StructureID (the arguments are not used).
    void reapplyImage(int previousValue = 0, int newValue = 0);
    // The display name of the structure inside, "Boxed Structure" when the catalogue lacks it.
    std::string StructureTitle() const;
};

} // namespace bramble

BRAMBLE_NETWORKED(BoxxedStructureScript)
