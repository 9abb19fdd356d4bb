#pragma once
#include "engine/net/Replicated.h"
#include "engine/render/MeshRenderer.h"

namespace bramble {

// The boxed-structure item (14): carries the structure identifier it unpacks into. The crate
// shows its structure by the tint of its label.
class BoxxedStructureScript : public NetworkedComponent {
public:
    Replicated<int> StructureID{this, "StructureID", 0};
    Ref<MeshRenderer> Label;
    BRAMBLE_FIELDS(BoxxedStructureScript, StructureID, Label)

    bool SavedWithPlot() const override { return false; }
    void OnFirstFrame() override;
    void reapplyImage();
    // The tint a structure identifier gives the label.
    static Color LabelColor(int structureID);
};

} // namespace bramble
