/*
 * Runs the menu side of a network game in two asynchronous halves. HostGame and JoinGame check
 * what they need and ask MultiplayerServices for an allocation; HostAllocated and JoinAllocated
 * take the outcome in a later frame, give its transport to the scene's NetworkManager and start
 * it. A host then loads the game scene itself, while a client sets joinStarted_ and OnFrame
 * watches the connection. Failures after the loading screen came up go through HideLoadingScreen,
 * which gives the menu back.
 */
#include "multiplayer/MultiplayerManager.h"
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "flow/LoadingScreenScript.h"
#include "multiplayer/MultiplayerServices.h"
#include "presentation/EffectsHandler.h"

namespace bramble {

namespace {
constexpr int kMaxVisitors = 4;
}

NetworkManager* MultiplayerManager::SceneNetworkManager() const {
    return device().FindObjectOfType<NetworkManager>(true);
}

void MultiplayerManager::OnFirstFrame() {
    MultiplayerServices* services = MultiplayerServices::Of(device());
    if (!services) {
        device().GetLog().Warning("online services are not available; hosting and joining are off");
        return;
    }
    // The answer comes in a later frame, when this component may be gone, so the continuation
    // holds a Ref and gives up if it is empty.
    Ref<MultiplayerManager> self(this);
    services->SignIn([self](const ServiceOutcome& outcome) {
        MultiplayerManager* m = self.Get();
        if (!m) return;
        if (outcome.failure != ServiceFailure::None) {
            m->device().GetLog().Warning("online services: sign-in failed: " + outcome.detail);
            return;
        }
        m->signedIn_ = true;
        if (NetworkManager* manager = m->SceneNetworkManager()) {
            // The log line keeps coming after the menu is gone, so it holds only the device.
            Device* d = &m->device();
            manager->OnClientConnected.Add(
                [d](uint64_t id) { d->GetLog().Info(Str("Client connected: ", id)); });
            manager->OnClientDisconnected.Add([](uint64_t) {});
        }
    });
}

void MultiplayerManager::OnFrame() {
    // A client whose connection ends before the host's scene arrives would otherwise sit behind
    // the loading screen for ever.
    if (!joinStarted_) return;
    NetworkManager* manager = SceneNetworkManager();
    if (manager && manager->IsListening()) return;
    // Cleared first, so one lost connection is reported once and not again in the following
    // frames.
    joinStarted_ = false;
    JoinFailed("the connection to the host ended before the game started", false);
}

// The menu canvas is reached through LoadingScreenScript and the loading screen through this
// component; either may be missing, and the other is still switched.
void MultiplayerManager::ShowLoadingScreen() {
    LoadingScreenScript* ls = LoadingScreenScript::Instance();
    if (GameObject* menu = ls ? ls->MainMenuCanvas.Get() : nullptr) menu->SetActive(false);
    if (GameObject* screen = LoadingScreen.Get()) {
        screen->SetActive(true);
        EffectsHandler::ScaleUpAndAppearSlow(screen);
    }
}

void MultiplayerManager::HideLoadingScreen() {
    if (GameObject* screen = LoadingScreen.Get()) screen->SetActive(false);
    // The loading screen hid the menu when it came up; a failed start must give it back.
    LoadingScreenScript* ls = LoadingScreenScript::Instance();
    if (GameObject* menu = ls ? ls->MainMenuCanvas.Get() : nullptr) menu->SetActive(true);
}

// The text is set before the trigger so that the animation starts with the new message.
void MultiplayerManager::GivePlayerError(const std::string& ErrorMessage) {
    if (Text* t = MultiplayerErrorText.Get()) t->text = ErrorMessage;
    if (Animator* a = MultiplayerError.Get()) a->SetTrigger("TriggerError");
}

void MultiplayerManager::HostGame() {
    if (LoadingScreenScript* ls = LoadingScreenScript::Instance()) ls->ismultiplayer = true;
    // Checked before the relay is asked, so no allocation is made that this scene could not use.
    if (!SceneNetworkManager()) {
        device().GetLog().Error("NetworkManager is missing! Ensure it's added to the scene.");
        HideLoadingScreen();
        return;
    }
    MultiplayerServices* services = MultiplayerServices::Of(device());
    if (!services) {
        device().GetLog().Error("hosting: online services are not available");
        GivePlayerError("HOSTING FAILED");
        return;
    }
    Ref<MultiplayerManager> self(this);
    services->CreateAllocation(kMaxVisitors, [self](const ServiceOutcome& outcome) {
        if (MultiplayerManager* m = self.Get()) m->HostAllocated(outcome);
    });
}

void MultiplayerManager::HostAllocated(const ServiceOutcome& outcome) {
    if (outcome.failure != ServiceFailure::None) {
        device().GetLog().Error("hosting failed: " + outcome.detail);
        HideLoadingScreen();
        GivePlayerError("HOSTING FAILED");
        return;
    }
    ShowLoadingScreen();
    joinCode = outcome.joinCode;
    device().GetLog().Info("Generated Join Code: " + joinCode);
    if (LoadingScreenScript* ls = LoadingScreenScript::Instance()) ls->ServerCode = joinCode;
    NetworkManager* manager = SceneNetworkManager();
    if (!manager) {
        device().GetLog().Error("NetworkManager is missing! Ensure it's added to the scene.");
        HideLoadingScreen();
        return;
    }
    // The transport carries the allocation's relay data, so it has to be in place before
    // StartHost.
    manager->transportFactory = outcome.transport;
    if (!manager->StartHost()) {
        HideLoadingScreen();
        GivePlayerError("HOSTING FAILED");
        return;
    }
    // Loading InGame would otherwise take the running manager down with the menu scene. The code
    // is handed to onJoinCode only now that the host has started.
    device().DontDestroyOnLoad(&manager->gameObject());
    if (onJoinCode) onJoinCode(joinCode);
    manager->SceneManager().LoadScene("InGame");
}

void MultiplayerManager::JoinGame() {
    if (LoadingScreenScript* ls = LoadingScreenScript::Instance()) ls->ismultiplayer = true;
    InputField* input = joinCodeInput.Get();
    std::string code = input ? input->text : std::string();
    // A missing input field counts as an empty code. Other text is passed on untrimmed.
    if (code.empty()) {
        device().GetLog().Error("Invalid Join Code");
        GivePlayerError("INCORRECT CODE FORMAT");
        if (input) input->Clear();
        HideLoadingScreen();
        return;
    }
    MultiplayerServices* services = MultiplayerServices::Of(device());
    if (!services) {
        JoinFailed("online services are not available", false);
        return;
    }
    Ref<MultiplayerManager> self(this);
    services->JoinAllocation(code, [self](const ServiceOutcome& outcome) {
        if (MultiplayerManager* m = self.Get()) m->JoinAllocated(outcome);
    });
}

void MultiplayerManager::JoinAllocated(const ServiceOutcome& outcome) {
    if (outcome.failure != ServiceFailure::None) {
        // Only a relay error empties the input, since then the relay itself refused; after other
        // failures the code stays for another try. Two hosts nearby, for example, give RelayError
        // with a message of their own, so the field is cleared and that message replaces "SERVER
        // NOT FOUND".
        JoinFailed(outcome.detail, outcome.failure == ServiceFailure::RelayError, outcome.playerMessage);
        return;
    }
    ShowLoadingScreen();
    NetworkManager* manager = SceneNetworkManager();
    if (!manager) {
        JoinFailed("NetworkManager is missing! Ensure it's added to the scene.", false);
        return;
    }
    manager->transportFactory = outcome.transport;
    if (!manager->StartClient()) {
        JoinFailed("the client could not start", false);
        return;
    }
    device().DontDestroyOnLoad(&manager->gameObject());
    // Set only after StartClient succeeded; from here OnFrame treats a manager that is missing or
    // no longer listening as a lost connection.
    joinStarted_ = true;
}

void MultiplayerManager::JoinFailed(const std::string& why, bool clearCode, const std::string& shown) {
    device().GetLog().Error("joining failed: " + why);
    HideLoadingScreen();
    GivePlayerError(shown.empty() ? "SERVER NOT FOUND" : shown);
    if (clearCode)
        if (InputField* input = joinCodeInput.Get()) input->Clear();
}

} // namespace bramble
