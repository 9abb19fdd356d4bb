#pragma once
#include "engine/animation/Animator.h"
#include "engine/math/Vector3.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/ui/Text.h"
#include "player/HandItems.h"
#include "player/JoystickScript.h"
#include <memory>

namespace bramble {

// A purely local player for a networked player object: it walks, is launched and carries items
// with the local player's rules, all on its owner's device. It changes no money, drives nothing,
// has no abilities, sends no remote calls and is not the device's player instance; another
// device's copy gives up its camera and stays idle. A player object carries it instead of
// PlayerHandler and PlayerMovement (beside them it would walk twice per frame).
class ClientPlayerScript : public NetworkedComponent {
public:
    static constexpr int kEmptyHand = ItemAttributes::kNoItem;

    int EquippedItem = kEmptyHand;
    Ref<GameObject> helditem;
    Ref<GameObject> InventorySlotLocation;
    Vector3 inventoryslotvector;
    Ref<CharacterController> characterController;
    Vector3 playerVelocity;
    bool isGrounded = false;
    bool isLaunched = false;
    Ref<JoystickScript> joystick;
    float MovementSpeed = 10.0f;
    Ref<Animator> PlayerAnimator;
    // Read by the client camera; nothing in this variant drives.
    bool IsDriving = false;
    // Kept for the scene; this variant plays no engine sounds.
    float fadeDuration = 1.0f;
    bool cachedIsGold = false;
    int cachedStructureID = 0;
    int cachedSeedID = 0;
    std::shared_ptr<Material> CachedPaintColor;
    bool inBuildZone = false;
    // Shown only; this variant neither earns nor spends.
    double Money = 0;
    Ref<Text> MoneyDisplay;
    Ref<GameObject> ExitDropButton;
    Ref<GameObject> OpenButton;
    Ref<GameObject> EatButton;
    Ref<GameObject> UseButton;
    Ref<GameObject> SubmarineRemoteButtons;
    // The tutorial this player's pickups advance (a component that is the tutorial's steps).
    Ref<Component> tutorial;
    Ref<Camera> associatedcamera;
    // Set in the scene; no behaviour of their own here.
    Ref<Text> ServerCodeDisplay;
    Ref<Rigidbody> rb;
    Ref<GameObject> CameraCanvasGameobject;
    Ref<GameObject> UseRemoteButton;
    Ref<GameObject> SubmarineRemotePanel;
    Ref<CharacterController> vehicleController;
    BRAMBLE_FIELDS(ClientPlayerScript, EquippedItem, helditem, InventorySlotLocation, inventoryslotvector,
                   characterController, playerVelocity, isGrounded, isLaunched, joystick, MovementSpeed,
                   PlayerAnimator, IsDriving, fadeDuration, cachedIsGold, cachedStructureID, cachedSeedID,
                   CachedPaintColor, inBuildZone, Money, MoneyDisplay, ExitDropButton, OpenButton, EatButton,
                   UseButton, SubmarineRemoteButtons, tutorial, associatedcamera, ServerCodeDisplay, rb,
                   CameraCanvasGameobject, UseRemoteButton, SubmarineRemotePanel, vehicleController)

    void OnNetworkSpawn() override;
    void OnFirstFrame() override;
    void OnFrame() override;

    // Vertical velocity = launchForce; gravity acts from the next frame even on the ground.
    void LaunchPlayer(float launchForce);
    void PickUpItem(int32_t itemID, int32_t StructureID, std::shared_ptr<Material> paintmaterial, bool isGold);
    void DropItem();
    void DeleteItem();

private:
    // Another device's copy: nothing of this component runs there.
    bool OwnedElsewhere() const;
    HandItems::Buttons Buttons() const;
    ItemAttributes HeldItem() const;
    void EmptyHand();
};

} // namespace bramble

BRAMBLE_NETWORKED(ClientPlayerScript)
