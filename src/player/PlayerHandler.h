#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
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

class AudioSource;
class DrivableVehicle;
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
    Ref<Component> lastvehicle; // a DrivableVehicle; kept after leaving
    Ref<CharacterController> vehicleController;
    Vector3 vehicleVelocity;
    Vector3 targetVehiclePosition;
    Quaternion targetVehicleRotation = Quaternion::Identity();
    bool hasServerUpdate = false;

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
    // Driving (PlayerDriving.cpp). The vehicle's component calls DriveVehicle on entering; the
    // drop button while driving and drowning call ExitVehicle.
    static constexpr float kSeatForward = 2.0f;
    static Vector3 ExitSpot() { return {-5.51f, -0.95f, 1.46f}; }
    void DriveVehicle(CharacterController* vehicleCharacterController, Component* vehicle);
    void ExitVehicle();
    void LocalExitVehicle();
    // Lifts the player out of the ground it was set into, onto its surface.
    void StandOnGround();
    // The vehicle step of the frame tick while driving.
    void DrivingTick();
    void VehicleMovement(Vector3 moveDirection, Vector3 rawInput);
    // The vehicle this copy sits in on this device (none when on foot).
    DrivableVehicle* SeatedVehicle() const;

    void RequestDriveVehicleServerRpc(uint64_t vehicleNetworkObjectId);
    ServerRpc<&PlayerHandler::RequestDriveVehicleServerRpc> requestDriveVehicleServerRpc{
        this, 2967015356u, RpcOwnership::OwnerOnly};
    void UpdateVehicleDriveClientRpc(uint64_t vehicleNetworkObjectId);
    ClientRpc<&PlayerHandler::UpdateVehicleDriveClientRpc> updateVehicleDriveClientRpc{this, 451940267u};
    void RequestExitVehicleServerRpc();
    ServerRpc<&PlayerHandler::RequestExitVehicleServerRpc> requestExitVehicleServerRpc{
        this, 4273735020u, RpcOwnership::OwnerOnly};
    void UpdateExitVehicleClientRpc();
    ClientRpc<&PlayerHandler::UpdateExitVehicleClientRpc> updateExitVehicleClientRpc{this, 2200511333u};
    void SendVehicleMovementInputServerRpc(Vector3 computedMove, Vector3 rawInput);
    ServerRpc<&PlayerHandler::SendVehicleMovementInputServerRpc> sendVehicleMovementInputServerRpc{
        this, 3544153204u, RpcOwnership::OwnerOnly};
    void UpdateVehicleMovementClientRpc(Vector3 serverPos, Quaternion serverRot);
    ClientRpc<&PlayerHandler::UpdateVehicleMovementClientRpc> updateVehicleMovementClientRpc{this, 4119012323u};
    // Someone else was seated first: the requesting device stays on foot.
    void RefuseDriveVehicleClientRpc(uint64_t vehicleNetworkObjectId);
    ClientRpc<&PlayerHandler::RefuseDriveVehicleClientRpc> refuseDriveVehicleClientRpc{this, 3861007421u};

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
    // Seats this copy in the vehicle's driven body (look, parent, own controller off).
    void SeatIn(CharacterController& car);
    void RestoreLook();
    Material* RendererMaterial() const;
    // Engine sound fades: slot 0 the idle source, 1 the rev source; a new fade replaces the old.
    Routine Fade(AudioSource* source, bool in, int slot);
    void FadeSource(int slot, bool in);
    RoutineId fades_[2];

    // Publishes this copy as the device's local player.
    void BecomeLocal();

    bool ownedHere_ = false;
    bool spawnedOnHost_ = false;
    std::optional<Vector3> spawnPlace_;
};

} // namespace bramble

BRAMBLE_NETWORKED(PlayerHandler)
