#pragma once
#include "engine/core/GameObject.h"
#include "farming/OldCrateHandler.h"

namespace bramble {

// The panel of the general prompts: the zones menu, garage doors, crates, key doors and the
// meteor altar. Function and IsNotZones come with the panel template.
class BlankPopupScript : public Component {
public:
    static constexpr int kGarageDoor = 1;
    static constexpr int kCrate = 2;
    static constexpr int kKeyDoor = 3;
    static constexpr int kMeteorAltar = 4;

    Ref<Component> AssociatedGarageDoor; // a GarageDoorTarget
    Ref<OldCrateHandler> AssociatedCrate;
    Ref<Component> AssociatedKeyDoor; // a KeyDoorTarget
    Ref<GameObject> AssociatedProximityScript;
    Ref<Component> AssociatedAltar; // a MeteorAltarTarget
    bool IsNotZones = true;
    int Function = 0;
    BRAMBLE_FIELDS(BlankPopupScript, AssociatedGarageDoor, AssociatedCrate, AssociatedKeyDoor,
                   AssociatedProximityScript, AssociatedAltar, IsNotZones, Function)

    void ClickBlankpopup();
};

} // namespace bramble
