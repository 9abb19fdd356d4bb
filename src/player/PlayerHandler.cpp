#include "player/PlayerHandler.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkAnimator.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "flow/LoadingScreenScript.h"
#include "persistence/MoneyPreference.h"
#include "persistence/PlotSaveSystem.h"
#include "player/FetchCorrectPlayer.h"
#include "presentation/GameSfxManager.h"

namespace bramble {

namespace {
// The loading screen carries the flag into the scene; players that arrive after it has gone (a
// visitor's, spawned once its load is over) read the scene's copy.
bool MultiplayerFlag(Device& device) {
    if (LoadingScreenScript* screen = device.GetInstance<LoadingScreenScript>()) return screen->ismultiplayer;
    return FetchCorrectPlayer::IsMultiplayerGame(device);
}

void Show(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
} // namespace

PlayerHandler* PlayerHandler::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<PlayerHandler>() : nullptr;
}

std::string PlayerHandler::MoneyText(double money) {
    return MoneyPreference::Format(money);
}

void PlayerHandler::ShowMoney() {
    if (MoneyDisplay) MoneyDisplay->text = MoneyText(Money);
}

void PlayerHandler::OnCreate() {
    if (MultiplayerFlag(device())) return;
    // A single player runs as a plain local object.
    for (auto* c : gameObject().GetComponents<NetworkTransform>())
        gameObject().RemoveComponent(c);
    for (auto* c : gameObject().GetComponents<NetworkAnimator>())
        gameObject().RemoveComponent(c);
    if (auto* identity = GetComponent<NetworkObject>()) gameObject().RemoveComponent(identity);
    if (!device().GetInstance<PlayerHandler>()) device().SetInstance<PlayerHandler>(this);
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
    Show(ChatButton, true);
    spawnedOnHost_ = IsHost();
    if (spawnedOnHost_) {
        if (LoadingScreenScript* screen = LoadingScreenScript::Instance())
            MultiplayerCode = screen->ServerCode;
        Show(MultiplayerCodePopup, true);
        if (MultiplayerCodeDisplay) MultiplayerCodeDisplay->text = MultiplayerCode;
        if (MultiplayerCodeDisplay2) MultiplayerCodeDisplay2->text = MultiplayerCode;
        Show(PauseMenuCodeDisplay, true);
    }
    if (IsOwner()) {
        ownedHere_ = true;
        spawnPlace_ = transform().Position();
        device().SetInstance<PlayerHandler>(this);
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
    if (ownedHere_ && !spawnedOnHost_ && FetchCorrectPlayer::IsMultiplayerGame(device())) SaveAndExit();
}

void PlayerHandler::EarnMoney(double Quantity) {
    Money += Quantity;
    ShowMoney();
    if (soundhandler) soundhandler->SellItem();
}

void PlayerHandler::LoseMoney(double Quantity) {
    Money -= Quantity;
    ShowMoney();
    if (soundhandler) soundhandler->BuyItem();
}

void PlayerHandler::EnterBuildZone() {
    // Only the world's owner unpacks structures.
    if (EquippedItem == kBoxedStructure && FetchCorrectPlayer::OwnsTheWorld(device())) Show(OpenButton, true);
}

void PlayerHandler::ExitBuildZone() {
    if (EquippedItem == kBoxedStructure) Show(OpenButton, false);
}

void PlayerHandler::SaveAndExit() {
    if (SaveOnce) return;
    SaveOnce = true;
    if (FetchCorrectPlayer::IsMultiplayerGame(device()))
        for (auto* manager : device().FindObjectsOfType<NetworkManager>(true))
            device().Destroy(&manager->gameObject());
    Show(PauseMenu, false);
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
