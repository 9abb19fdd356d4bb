/*
 * Turns the owner's stick into movement each frame, and keeps the held item, its carried model,
 * the animator and the buttons in step when items are picked up or dropped. A pickup stores the
 * item's attributes in the cached fields; HeldItem() rebuilds them from there, and both the
 * carried model and the dropped item are made from that result. The caches and EquippedItem must
 * therefore be set before a model is made, and cleared only after a drop has used them.
 */
#include "player/ClientPlayerScript.h"
#include "engine/core/Device.h"
#include "farming/ItemsHandler.h"
#include "player/PlayerHandler.h"
#include "player/PlayerMovement.h"
#include "player/TutorialSteps.h"

namespace bramble {

// Outside a network game this is false whatever IsOwner() says.
bool ClientPlayerScript::OwnedElsewhere() const {
    return InNetworkGame() && !IsOwner();
}

void ClientPlayerScript::OnNetworkSpawn() {
    if (IsOwner()) return;
    // Another user's copy: its camera would take over this screen.
    if (associatedcamera) device().Destroy(&associatedcamera->gameObject());
    // A disabled component's methods can still be called, which is why the item methods check
    // ownership again.
    SetEnabled(false);
}

void ClientPlayerScript::OnFirstFrame() {
    if (OwnedElsewhere()) return;
    characterController = GetComponent<CharacterController>();
    rb = GetComponent<Rigidbody>();
    device().GetTime().targetFrameRate = 60;
    if (MoneyDisplay) MoneyDisplay->text = PlayerHandler::MoneyText(Money);
}

void ClientPlayerScript::OnFrame() {
    // The controller is looked up on the first frame and may be missing; without it there is no
    // body to walk.
    if (OwnedElsewhere() || !characterController) return;
    Vector2 stick = joystick ? joystick->joystickvector : Vector2{};
    PlayerMovement::Walk(device(),
                         PlayerMovement::Body{transform(), *characterController, PlayerAnimator.Get(), MovementSpeed},
                         stick, playerVelocity, isGrounded, isLaunched);
    // Cleared only after Walk, so a launch made on the ground still reaches one Walk call with the
    // flag set.
    if (isGrounded && isLaunched) isLaunched = false;
}

void ClientPlayerScript::LaunchPlayer(float launchForce) {
    playerVelocity.y = launchForce;
    isLaunched = true;
}

HandItems::Buttons ClientPlayerScript::Buttons() const {
    return {ExitDropButton.Get(), OpenButton.Get(), EatButton.Get(), UseButton.Get(), SubmarineRemoteButtons.Get()};
}

ItemAttributes ClientPlayerScript::HeldItem() const {
    std::optional<std::string> paint;
    if (CachedPaintColor) paint = CachedPaintColor->name;
    return ItemAttributes{EquippedItem, cachedStructureID, cachedSeedID, cachedIsGold, paint};
}

void ClientPlayerScript::PickUpItem(int32_t itemID, int32_t StructureID, std::shared_ptr<Material> paintmaterial,
                                    bool isGold) {
    if (OwnedElsewhere() || !ItemsHandler::Accept(device(), itemID, "a client player's pickup")) return;
    device().GetLog().Info("PICK UP!");
    ItemAttributes item = ItemAttributes::FromPickup(itemID, StructureID, std::nullopt, isGold);
    cachedIsGold = isGold;
    // Only the matching kind overwrites its cache: picking up a fruit after a seed packet leaves
    // cachedSeedID as it was. The gold flag, in contrast, is replaced by each accepted pickup.
    if (itemID == ItemsHandler::kBoxedStructure) cachedStructureID = item.structureID;
    if (itemID == ItemsHandler::kSeedPacket) cachedSeedID = item.seedID;
    if (itemID == ItemsHandler::kPaintVial) CachedPaintColor = std::move(paintmaterial);
    Buttons().ShowFor(itemID, inBuildZone);
    if (PlayerAnimator) PlayerAnimator->SetBool("IsHolding", true);
    // Must come before HeldItem() below, which reads EquippedItem to say which model to make.
    EquippedItem = itemID;
    HandItems::AdvanceTutorial(dynamic_cast<TutorialSteps*>(tutorial.Get()), itemID);

    // A pickup with a full hand replaces the carried model; the former item is not dropped into
    // the world.
    if (helditem) device().Destroy(helditem.Get());
    GameObject* model = HandItems::CreateCarriedModel(device(), transform(), HeldItem());
    if (!model) return;
    helditem = model;
    // In the hand at once: nothing here waits for a network spawn.
    Transform* anchor = InventorySlotLocation ? &InventorySlotLocation->transform() : &transform();
    // Parented before the local pose is set, so position and rotation are relative to the slot, or
    // to the player when no slot is set.
    model->transform().SetParent(anchor, false);
    model->transform().SetLocalPosition(inventoryslotvector);
    model->transform().SetLocalRotation(HandItems::PickupRotation(itemID));
}

void ClientPlayerScript::EmptyHand() {
    EquippedItem = kEmptyHand;
    if (helditem) device().Destroy(helditem.Get());
    if (PlayerAnimator) PlayerAnimator->SetBool("IsHolding", false);
    Buttons().Hide();
}

void ClientPlayerScript::DropItem() {
    if (IsDriving || OwnedElsewhere()) return;
    // HeldItem() still needs EquippedItem, so the drop is created before EmptyHand() resets it. An
    // item that is not accepted leaves nothing in the world, yet the hand is emptied.
    if (EquippedItem != kEmptyHand && ItemsHandler::Accept(device(), EquippedItem, "a client player's drop")) {
        HandItems::CreateDroppedItem(device(), transform(), HeldItem(), false);
        cachedIsGold = false;
    }
    EmptyHand();
}

// Unlike DropItem(), this also works while driving and creates nothing in the world.
void ClientPlayerScript::DeleteItem() {
    if (OwnedElsewhere()) return;
    EmptyHand();
}

} // namespace bramble
