#pragma once
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "farming/ItemAttributes.h"
#include <optional>
#include <string>

namespace bramble {

class TutorialSteps;

// What a hand does with item objects on its own device, shared by the player's hand and the
// client player variant: the carried model, the dropped item, the hand buttons.
namespace HandItems {

// The carried model's turn in the hand: the turned item lies on its side.
Quaternion PickupRotation(int itemID);
// A paint name longer than any vial's is refused with a log line.
bool PaintNameFits(Device& device, const std::optional<std::string>& paint);
// A device-local carried model of the item at the given place, its attributes drawn; none for
// an item the catalogue lacks.
GameObject* CreateCarriedModel(Device& device, const Transform& at, const ItemAttributes& item);
// The world item dropped in front of and above the given place, facing its way.
GameObject* CreateDroppedItem(Device& device, const Transform& from, const ItemAttributes& item, bool networked);
// The tutorial's fruit step: anything but a box counts as found.
void AdvanceTutorial(TutorialSteps* tutorial, int itemID);

// The five hand buttons; any of them may be missing.
struct Buttons {
    GameObject* exitDrop;
    GameObject* open;
    GameObject* eat;
    GameObject* use;
    GameObject* submarineRemote;

    // The buttons the item offers; the open button only where the caller allows it.
    void ShowFor(int itemID, bool mayOpen) const;
    void Hide() const;
};

} // namespace HandItems

} // namespace bramble
