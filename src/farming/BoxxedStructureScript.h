#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/render/MeshRenderer.h"

namespace bramble {

// The boxed-structure item (14): carries the structure identifier it unpacks into. The crate
// shows its structure by the tint of its label.
class BoxxedStructureScript : public NetworkedComponent {
public:
    Replicated<int> StructureID{this, "StructureID", 0};
    Ref<MeshRenderer> IconImage;
    BRAMBLE_FIELDS(BoxxedStructureScript, StructureID, IconImage)
    bool SavedWithPlot() const override { return true; }

    void OnFirstFrame() override;
    void reapplyImage();
    // The tint a structure identifier gives the label.
    static Color LabelColor(int structureID);
};

} // namespace bramble

BRAMBLE_NETWORKED(BoxxedStructureScript)
