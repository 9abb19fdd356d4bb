#pragma once
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "player/JoystickScript.h"
#include "presentation/GameSfxManager.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

// The local player: the hub through which the rest of the game reaches this device's user, its
// money and the elements of its game screen. In a network game every user's player exists on
// every device; only the copy this device's user owns is the Instance.
class PlayerHandler : public NetworkedComponent {
public:
    static constexpr int kEmptyHand = 10000;
    static constexpr int kBoxedStructure = 14;

    static PlayerHandler* Instance();

    // Money and identity.
    double Money = 0;
    Ref<Text> MoneyDisplay;
    Replicated<bool> isVisitor{this, "isVisitor", false};
    bool SaveOnce = false;
    bool inBuildZone = false;
    bool IsDriving = false;

    // Body and look.
    Ref<CharacterController> characterController;
    Ref<Rigidbody> rb;
    Ref<Animator> PlayerAnimator;
    Ref<MeshRenderer> playerrenderer;
    std::vector<std::shared_ptr<Material>> PlayerMaterials;
    Ref<Camera> NormalCamera;
    Ref<Camera> CinematicCamera;
    Ref<GameSfxManager> soundhandler;

    // Held item, driving and walking state kept for their own subsystems.
    int EquippedItem = kEmptyHand;
    float fadeDuration = 1.0f;
    float reconciliationSpeed = 10.0f;
    float StepDelay = 0.25f;
    float groundedOffset = 0.1f;
    float raycastDistance = 2.0f;
    Vector3 groundNormal = Vector3::Up();

    // The game screen, all on the player's own canvas.
    Ref<GameObject> CameraCanvasGameobject;
    Ref<Text> AutoSaveText;
    Ref<Text> GameLoadingText;
    Ref<GameObject> SettingsButton;
    Ref<GameObject> ExitDropButton;
    Ref<GameObject> OpenButton;
    Ref<GameObject> EatButton;
    Ref<GameObject> UseButton;
    Ref<GameObject> SubmarineRemoteButtons;
    Ref<GameObject> UseRemoteButton;
    Ref<Text> SubmarineRemotePanel;
    Ref<GameObject> DeleteConfirmation;
    Ref<GameObject> MainStructureInfo;
    Ref<GameObject> selectUI;
    Ref<GameObject> paintUI;
    Ref<Text> QuestNotifierText;
    Ref<Text> ProgressText;
    Ref<Text> TimerText;
    Ref<Text> StreakText;
    Ref<Text> RewardText;
    Ref<Text> IncreaseNotifyText;
    Ref<Image> CountdownImage;
    Ref<GameObject> RewardLock;
    Ref<GameObject> ClaimBox;
    Ref<GameObject> DailyShop;
    Ref<GameObject> DailyShopNotification;
    Ref<GameObject> ZonesMenu;
    Ref<GameObject> PauseMenu;
    Ref<GameObject> ChatMenu;
    Ref<GameObject> ChatButton;
    Ref<GameObject> ChatNotificationLogo;
    Ref<GameObject> MultiplayerCodePopup;
    Ref<Text> MultiplayerCodeDisplay;
    Ref<Text> MultiplayerCodeDisplay2;
    Ref<GameObject> PauseMenuCodeDisplay;
    Ref<Text> ClickToCopyText;
    Ref<Text> ClickToCopyText2;
    std::string MultiplayerCode;
    std::shared_ptr<Material> GoldFruitMaterial;
    std::shared_ptr<Material> GoldWallMaterial;
    Ref<GameObject> CooldownAltar;
    Ref<GameObject> NormalAltar;
    std::vector<Ref<GameObject>> AllZoneContributables;
    Ref<Text> toDoText;
    Ref<GameObject> TutorialPanels;
    Ref<GameObject> AbilityCountdownGameobject;
    Ref<Text> AbilityTimeDisplay;
    Ref<GameObject> FaceLazers;
    Ref<GameObject> SpeedTrails;
    Ref<AudioSource> LazerEyesAudio;
    Ref<AudioSource> PaintSplashAudio;

    // ---- Hand: held item, its cached attributes and buttons (PlayerHand.cpp) ----
    bool cachedIsGold = false;
    int cachedStructureID = 0;
    int cachedSeedID = 0;
    std::shared_ptr<Material> CachedPaintColor;
    Ref<GameObject> InventorySlotLocation;
    Vector3 inventoryslotvector;
    Ref<GameObject> helditem;
    Ref<GameObject> CurrentlyHeldObject;
    Ref<GameObject> Justspawnedprefab;
    Color GoldFruitOutlineColor{1.0f, 0.84f, 0.2f, 1.0f};
    // Set by build mode and the submarine; the hand calls them and does nothing while unset.
    std::function<void(int structureID)> enterBuildModeWith;
    std::function<void()> callSubmarine;

    void PickUpItem(int32_t itemID, int32_t StructureID, std::optional<std::string> paintmaterialname, bool isGold);
    void DropItem();
    void DeleteItem();
    void UpdateLocalUIDrop();
    void OpenBox();
    void SpawnSubmarine();
    void SummonKey();
    // Network game: asks the host for a world item this user has taken; a second taker loses.
    void ClaimWorldItem(uint64_t itemNetworkObjectId);
    // The paint material name of CachedPaintColor, none when no paint is cached.
    std::optional<std::string> CachedPaintName() const;

    void SpawnHeldItemServerRpc(int32_t itemID, int32_t StructureID, bool isGold, int32_t seedid,
                                std::optional<std::string> PaintColorName, ServerRpcParams params);
    ServerRpc<&PlayerHandler::SpawnHeldItemServerRpc> spawnHeldItemServerRpc{this, 1774495633};
    void SetHeldObjectServerRpc(uint64_t networkObjectId);
    ServerRpc<&PlayerHandler::SetHeldObjectServerRpc> setHeldObjectServerRpc{this, 3332283338u};
    void AddHeldItemFollowClientRpc(uint64_t netId, uint64_t ownerClientId);
    ClientRpc<&PlayerHandler::AddHeldItemFollowClientRpc> addHeldItemFollowClientRpc{this, 4149770054u};
    void EquipItemServerRpc(uint64_t heldItemId, Vector3 inventorySlotVector);
    ServerRpc<&PlayerHandler::EquipItemServerRpc> equipItemServerRpc{this, 2209861990u};
    void RequestDropServerRpc(int32_t CurrentlyEquippedItemClient, bool cachedisgold, int32_t cachedseediD,
                              int32_t cachedstructureID, std::optional<std::string> cachedpaintcolorName);
    ServerRpc<&PlayerHandler::RequestDropServerRpc> requestDropServerRpc{this, 3190368170u};
    void DisableCachedGoldClientRpc();
    ClientRpc<&PlayerHandler::DisableCachedGoldClientRpc> disableCachedGoldClientRpc{this, 2348315325u};
    void DestroyHeldItemServerRpc();
    ServerRpc<&PlayerHandler::DestroyHeldItemServerRpc> destroyHeldItemServerRpc{this, 1724574365};
    void ClaimWorldItemServerRpc(uint64_t itemNetworkObjectId, ServerRpcParams params);
    ServerRpc<&PlayerHandler::ClaimWorldItemServerRpc> claimWorldItemServerRpc{this, 2914063117u};
    void PickupRefusedClientRpc(uint64_t clientId);
    ClientRpc<&PlayerHandler::PickupRefusedClientRpc> pickupRefusedClientRpc{this, 3587102249u};
    // ---- end of hand ----

    BRAMBLE_FIELDS(PlayerHandler, Money, MoneyDisplay, isVisitor, SaveOnce, inBuildZone, IsDriving,
                   characterController, rb, PlayerAnimator, playerrenderer, PlayerMaterials, NormalCamera,
                   CinematicCamera, soundhandler, EquippedItem, fadeDuration, reconciliationSpeed, StepDelay,
                   groundedOffset, raycastDistance, groundNormal, CameraCanvasGameobject, AutoSaveText,
                   GameLoadingText, SettingsButton, ExitDropButton, OpenButton, EatButton, UseButton,
                   SubmarineRemoteButtons, UseRemoteButton, SubmarineRemotePanel, DeleteConfirmation,
                   MainStructureInfo, selectUI, paintUI, QuestNotifierText, ProgressText, TimerText,
                   StreakText, RewardText, IncreaseNotifyText, CountdownImage, RewardLock, ClaimBox,
                   DailyShop, DailyShopNotification, ZonesMenu, PauseMenu, ChatMenu, ChatButton,
                   ChatNotificationLogo, MultiplayerCodePopup, MultiplayerCodeDisplay,
                   MultiplayerCodeDisplay2, PauseMenuCodeDisplay, ClickToCopyText, ClickToCopyText2,
                   MultiplayerCode, GoldFruitMaterial, GoldWallMaterial, CooldownAltar, NormalAltar,
                   AllZoneContributables, toDoText, TutorialPanels, AbilityCountdownGameobject,
                   AbilityTimeDisplay, FaceLazers, SpeedTrails, LazerEyesAudio, PaintSplashAudio)

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnNetworkSpawn() override;
    void OnDestroy() override;
    bool SavedWithPlot() const override { return false; }

    void EarnMoney(double Quantity);
    void LoseMoney(double Quantity);
    void EnterBuildZone();
    void ExitBuildZone();
    void SaveAndExit();
    // Closing the game: saves as SaveAndExit does, without going back to the menu.
    void SaveOnQuit();

    // Writes Money into MoneyDisplay.
    void ShowMoney();
    // The money text: no separators, no sign, no forced decimals ("20", "20.5").
    static std::string MoneyText(double money);

    // --- Walking (PlayerMovement.cpp) ---
    Ref<JoystickScript> joystick;
    float MovementSpeed = 10.0f;
    Vector3 playerVelocity;
    bool isGrounded = false;
    bool isLaunched = false;
    static constexpr float kLaunchPadSpeed = 40.0f;
    static constexpr float kMegaLaunchPadSpeed = 70.0f;
    static constexpr float kGravityFactor = 4.0f;

    void OnFrame() override { MovementTick(); }
    void OnControllerHit(const ControllerColliderHit& hit) override;
    // Vertical velocity = launchForce; gravity acts from the next frame even on the ground.
    void LaunchPlayer(float launchForce);
    // Ends driving, drops what the hand holds and puts the player at the spawn point.
    void Drown();
    // This player's spot of the spawn point: in a network game the place it was spawned on (each
    // player has its own), else the spawn point itself.
    Vector3 SpawnPosition() const;
    // The walking part of the frame tick: ground, camera-relative step, turning, gravity.
    void MovementTick();
    // --- end walking ---

private:
    bool ownedHere_ = false; // this device's user owns this network copy
    bool spawnedOnHost_ = false;
    std::optional<Vector3> spawnPlace_;
    // ---- hand ----
    struct HostHeld {
        int itemID = kEmptyHand;
        int structureID = 0;
        int seedID = 0;
        bool isGold = false;
        std::optional<std::string> paint;
    };
    HostHeld hostHeld_; // host copy: what the host spawned into this player's hand
    void ShowHandButtons(int itemID);
    void HideHandButtons();
    void CacheAttributes(int itemID, int structureID, const std::optional<std::string>& paint, bool isGold);
    Routine EquipLocally(Ref<GameObject> model);
    GameObject* CreateDroppedItem(int itemID, int structureID, int seedID, const std::optional<std::string>& paint,
                                  bool isGold, bool networked);
    // ---- end of hand ----
};

} // namespace bramble
