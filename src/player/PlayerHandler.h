#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/net/Replicated.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "persistence/PlotPlayer.h"
#include "presentation/GameSfxManager.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

class PlayerHand;
class PlayerMovement;

// The local player: its money, its body and the game screen's shared elements. The hand
// (PlayerHand), walking (PlayerMovement) and each feature's screen elements are components of
// their own beside it on the player's object. In a network game every user's player exists on
// every device; only the copy this device's user owns is the Instance.
class PlayerHandler : public NetworkedComponent, public PlotPlayer {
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

    // Driving state kept for the driving code.
    float fadeDuration = 1.0f;
    float reconciliationSpeed = 10.0f;
    float groundedOffset = 0.1f;
    float raycastDistance = 2.0f;
    Vector3 groundNormal = Vector3::Up();

    // The game screen's shared parts, all on the player's own canvas.
    Ref<GameObject> CameraCanvasGameobject;
    Ref<Text> AutoSaveText;
    Ref<Text> GameLoadingText;
    Ref<GameObject> SettingsButton;
    // The hosted game's join code (empty on a visitor and in single player); its popup and the
    // menus are the screen components beside this one (JoinCodeScreen, MenuScreen, ChatScreen).
    std::string MultiplayerCode;
    BRAMBLE_FIELDS(PlayerHandler, Money, MoneyDisplay, isVisitor, SaveOnce, inBuildZone, IsDriving,
                   characterController, rb, PlayerAnimator, playerrenderer, PlayerMaterials, NormalCamera,
                   CinematicCamera, soundhandler, fadeDuration, reconciliationSpeed, groundedOffset,
                   raycastDistance, groundNormal, CameraCanvasGameobject, AutoSaveText, GameLoadingText,
                   SettingsButton, MultiplayerCode)

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnNetworkSpawn() override;
    void OnDestroy() override;
    bool SavedWithPlot() const override { return false; }

    // The hand and the walking beside this component (none in a bare test object).
    PlayerHand* Hand() const;
    PlayerMovement* Movement() const;
    // This device's user owns this network copy.
    bool OwnedHere() const { return ownedHere_; }

    void EarnMoney(double Quantity);
    void LoseMoney(double Quantity);
    void EnterBuildZone();
    void ExitBuildZone();
    void SaveAndExit();
    // Ends driving, drops what the hand holds and puts the player at the spawn point.
    void Drown();
    // This player's spot of the spawn point: in a network game the place it was spawned on (each
    // player has its own), else the spawn point itself.
    Vector3 SpawnPosition() const;

    // The screen's buttons (PlayerHandlerActions.cpp). Pausing leaves the world running.
    void Pause();
    void Unpause();
    void OpenDailyShop();
    void CloseDailyShop();
    void CloseZonesMenu();
    void OpenChat();
    void CloseChat();
    void CopyCode();
    void CopyCode2();
    void CloseCodePopup();
    void DisableCodePopup();
    // Forwarded to structure selection, build mode and the daily quest.
    void ConfirmDeleteTile();
    void ConfirmPaint();
    void Deselect();
    void MoveTile();
    void DeleteTile();
    void NormalTileInfo();
    void ClaimDailyQuestReward();
    void SplashPaint();
    // This copy was spawned on the host of a network game.
    bool HostsTheGame() const { return spawnedOnHost_; }

    // Writes Money into MoneyDisplay.
    void ShowMoney();
    // The money text: no separators, no sign, no forced decimals ("20", "20.5").
    static std::string MoneyText(double money);

    // PlotPlayer
    double StoredMoney() const override { return Money; }
    void RestoreMoney(double money) override;
    void SaveOnQuit() override;
    void SetInBuildZone(bool inside) override;

private:
    // Publishes this copy as the device's local player.
    void BecomeLocal();

    bool ownedHere_ = false;
    bool spawnedOnHost_ = false;
    std::optional<Vector3> spawnPlace_;
};

} // namespace bramble
