#include "player/PlayerHandler.h"
#include "player/TutorialSteps.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkAnimator.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "persistence/MoneyPreference.h"
#include "persistence/PlotSaveSystem.h"
#include "player/ChatScreen.h"
#include "player/DrivableVehicle.h"
#include "player/FetchCorrectPlayer.h"
#include "player/JoinCodeScreen.h"
#include "player/MenuScreen.h"
#include "player/PlayerHand.h"
#include "player/PlayerMovement.h"
#include "session/Session.h"

namespace bramble {

namespace {
// The loading screen carries the flag into the scene; players that arrive after it has gone (a
// visitor's, spawned once its load is over) read the scene's.
bool MultiplayerFlag(Device& device) {
    Session& session = Session::Of(device);
    return session.CarriedMultiplayer().value_or(session.IsMultiplayer());
}

void Show(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
} // namespace

PlayerHandler* PlayerHandler::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<PlayerHandler>() : nullptr;
}

PlayerHand* PlayerHandler::Hand() const {
    return GetComponent<PlayerHand>();
}

PlayerMovement* PlayerHandler::Movement() const {
    return GetComponent<PlayerMovement>();
}

std::string PlayerHandler::MoneyText(double money) {
    return MoneyPreference::Format(money);
}

void PlayerHandler::ShowMoney() {
    if (MoneyDisplay) MoneyDisplay->text = MoneyText(Money);
}

void PlayerHandler::RestoreMoney(double money) {
    Money = money;
    ShowMoney();
}

void PlayerHandler::BecomeLocal() {
    device().SetInstance<PlayerHandler>(this);
    Session::Of(device()).SetLocalPlayer(this);
}

void PlayerHandler::OnCreate() {
    if (MultiplayerFlag(device())) return;
    // A single player runs as a plain local object.
    MakeLocal(gameObject(), LocalScope::Object);
    if (!device().GetInstance<PlayerHandler>()) BecomeLocal();
}

void PlayerHandler::OnFirstFrame() {
    characterController = GetComponent<CharacterController>();
    rb = GetComponent<Rigidbody>();
    device().GetTime().targetFrameRate = 60;
    ShowMoney();
    if (soundhandler) {
        if (soundhandler->CarIddleAudioSource) soundhandler->CarIddleAudioSource->loop = true;
        if (soundhandler->CarRevAudioSource) soundhandler->CarRevAudioSource->loop = true;
    }
}

void PlayerHandler::OnNetworkSpawn() {
    if (!MultiplayerFlag(device())) return;
    if (auto* chat = GetComponent<ChatScreen>()) Show(chat->ChatButton, true);
    spawnedOnHost_ = IsHost();
    if (spawnedOnHost_) {
        if (Session& session = Session::Of(device()); session.CarriedMultiplayer())
            MultiplayerCode = session.CarriedJoinCode();
        if (auto* code = GetComponent<JoinCodeScreen>()) code->ShowHostCode(MultiplayerCode);
    }
    if (IsOwner()) {
        ownedHere_ = true;
        spawnPlace_ = transform().Position();
        BecomeLocal();
        // The plot load may already have read the money before this player arrived.
        if (PlotSaveSystem* plot = PlotSaveSystem::Instance()) plot->AdoptLocalPlayer(*this);
    } else {
        if (NormalCamera) device().Destroy(&NormalCamera->gameObject());
        if (CinematicCamera) device().Destroy(&CinematicCamera->gameObject());
        // Another user's screen (their money, their buttons) must not cover this one's.
        Show(CameraCanvasGameobject, false);
        SetEnabled(false);
    }
    if (playerrenderer) {
        if (PlayerMaterials.empty()) PlayerMaterials.resize(1);
        PlayerMaterials[0] = playerrenderer->GetMaterial();
    }
}

void PlayerHandler::OnDestroy() {
    // A visitor whose own player goes away (the host ended the game) keeps its money and leaves.
    // The role is the one the player was spawned under: once the game has ended the manager no
    // longer knows it was the host.
    if (ownedHere_ && !spawnedOnHost_ && Session::Of(device()).IsMultiplayer()) SaveAndExit();
    // A visitor who leaves while driving: the host parks the vehicle where it stands.
    if (DrivableVehicle* vehicle = SeatedVehicle(); vehicle && InNetworkGame() && HasAuthority() && !ownedHere_) {
        transform().SetParent(nullptr, true);
        vehicle->DriverLeft();
    }
}

void PlayerHandler::EarnMoney(double Quantity) {
    Money += Quantity;
    ShowMoney();
    if (soundhandler) soundhandler->SellItem();
    if (TutorialSteps* tutorial = TutorialSteps::AtStep(device(), 5)) tutorial->FinishTutorial();
}

void PlayerHandler::LoseMoney(double Quantity) {
    Money -= Quantity;
    ShowMoney();
    if (soundhandler) soundhandler->BuyItem();
}

void PlayerHandler::SetInBuildZone(bool inside) {
    inBuildZone = inside;
    if (inside)
        EnterBuildZone();
    else
        ExitBuildZone();
}

void PlayerHandler::EnterBuildZone() {
    // Only the world's owner unpacks structures.
    PlayerHand* hand = Hand();
    if (hand && hand->EquippedItem == kBoxedStructure && Session::Of(device()).OwnsTheWorld())
        Show(hand->OpenButton, true);
    if (TutorialSteps* tutorial = TutorialSteps::AtStep(device(), 2)) tutorial->PlaceCar();
}

void PlayerHandler::ExitBuildZone() {
    PlayerHand* hand = Hand();
    if (hand && hand->EquippedItem == kBoxedStructure) Show(hand->OpenButton, false);
    if (TutorialSteps* tutorial = TutorialSteps::AtStep(device(), 3)) tutorial->BringBoxToPlot();
}

void PlayerHandler::Drown() {
    if (IsDriving) ExitVehicle();
    if (PlayerHand* hand = Hand(); hand && hand->EquippedItem != kEmptyHand) hand->DropItem();
    transform().SetPosition(SpawnPosition());
}

Vector3 PlayerHandler::SpawnPosition() const {
    if (spawnPlace_) return *spawnPlace_;
    FetchCorrectPlayer* fetcher = FetchCorrectPlayer::Instance();
    return fetcher && fetcher->PlayerSpawnpoint ? fetcher->PlayerSpawnpoint->transform().Position()
                                                : transform().Position();
}

void PlayerHandler::SaveAndExit() {
    if (SaveOnce) return;
    SaveOnce = true;
    if (Session::Of(device()).IsMultiplayer())
        for (auto* manager : device().FindObjectsOfType<NetworkManager>(true))
            device().Destroy(&manager->gameObject());
    if (auto* menus = GetComponent<MenuScreen>()) Show(menus->PauseMenu, false);
    device().GetTime().timeScale = 1.0f;
    PlotSaveSystem* plot = PlotSaveSystem::Instance();
    if (!plot) {
        device().GetLog().Error("save and exit: the scene has no plot save component; nothing was saved");
        return;
    }
    plot->SavePlotData(true);
}

void PlayerHandler::SaveOnQuit() {
    if (SaveOnce) return;
    SaveOnce = true;
    if (PlotSaveSystem* plot = PlotSaveSystem::Instance()) plot->SavePlotData(false);
}

} // namespace bramble
