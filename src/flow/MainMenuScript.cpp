/*
 * Switches the main menu between its panels and starts the scenes that follow it. Each click
 * handler shows one panel and hides the one it came from, and the return handlers walk the same
 * path backwards. Starting a single player game prepares the surviving loading screen before the
 * scene changes, while the tile workshop removes that screen first. A missing panel reference is
 * skipped.
 */
#include "flow/MainMenuScript.h"
#include "engine/core/Device.h"
#include "engine/platform/PlatformModule.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Utf8.h"
#include "flow/LoadingScreenScript.h"
#include "flow/TileWorkshopScript.h"
#include "presentation/EffectsHandler.h"

namespace bramble {

namespace {
void Show(const Ref<GameObject>& g, bool grow) {
    if (GameObject* o = g.Get()) {
        o->SetActive(true);
        if (grow) EffectsHandler::ScaleUpAndAppear(o);
    }
}
void Hide(const Ref<GameObject>& g) {
    if (GameObject* o = g.Get()) o->SetActive(false);
}
} // namespace

bool MainMenuScript::IsCompleteCode(const std::string& code) {
    // Counts code points rather than bytes: six two-byte letters take twelve bytes and still pass.
    // Which characters they are is not checked.
    return Utf8::CountCodePoints(code) == 6;
}

void MainMenuScript::OnFirstFrame() {
    device().GetTime().targetFrameRate = 60;
    device().GetLog().Info("main menu: ready");
}

void MainMenuScript::OnPhysicsTick() {
    GameObject* cover = JoinServerOverlay.Get();
    InputField* input = CodeInput.Get();
    if (!cover) return;
    // The cover stays up while the code is incomplete, and also when there is no input field to
    // read.
    cover->SetActive(!(input && IsCompleteCode(input->text)));
}

void MainMenuScript::ClickPlay() {
    Show(GamemodesUI, true);
    Hide(MainButtons);
}

void MainMenuScript::ClickReturn1() {
    Hide(GamemodesUI);
    Show(MainButtons, true);
}

void MainMenuScript::ClickMultiplayer() {
    Show(MultiplayerOptionsUI, true);
    Hide(GamemodesUI);
}

void MainMenuScript::ClickReturn2() {
    Show(GamemodesUI, true);
    Hide(MultiplayerOptionsUI);
}

void MainMenuScript::ClickJoinButton() {
    Hide(MultiplayerOptionsUI);
    Show(JoinMultiplayerOptions, true);
}

void MainMenuScript::ClickReturn3() {
    Show(MultiplayerOptionsUI, true);
    Hide(JoinMultiplayerOptions);
    // The emptied field makes the next physics tick put the cover back over the join button.
    if (InputField* input = CodeInput.Get()) input->Clear();
}

void MainMenuScript::LoadSinglePlayer() {
    if (GameObject* manager = MainMenuNetworkManager.Get()) device().Destroy(manager);
    if (GameObject* screen = loadingScreen.Get()) {
        screen->SetActive(true);
        EffectsHandler::ScaleUpAndAppearSlow(screen);
    }
    // The loading screen outlives the menu and carries this flag into the game, so a value left
    // from a multiplayer attempt has to be cleared here.
    if (LoadingScreenScript* ls = LoadingScreenScript::Instance()) ls->ismultiplayer = false;
    StartRoutine(LoadGameAfterDelay());
}

void MainMenuScript::LoadTileWorkshop() {
    // Neither the connection manager nor the loading screen has a part there; the menu makes
    // fresh ones when the player comes back.
    if (GameObject* manager = MainMenuNetworkManager.Get()) device().Destroy(manager);
    // The screen's canvas is kept across scene loads, so it would follow the player into the
    // workshop if it were not destroyed here.
    if (LoadingScreenScript* ls = LoadingScreenScript::Instance()) ls->DestroySelf();
    device().LoadScene(kTileWorkshopScene);
}

Routine MainMenuScript::LoadGameAfterDelay() {
    // Half a second on the menu scene gives the loading screen time to grow in before the load
    // begins.
    co_await Wait(0.5);
    device().LoadScene("InGame");
}

void MainMenuScript::ClickCredits() {
    Show(CreditsMenu, true);
    Hide(MainButtons);
}

void MainMenuScript::LeaveCredits() {
    Hide(CreditsMenu);
    Show(MainButtons, true);
}

void MainMenuScript::ClickDiscord() {
    auto* platform = device().GetModule<PlatformModule>();
    if (inviteLink.empty()) {
        device().GetLog().Warning("no invite link is set; nothing to open");
        return;
    }
    if (platform) platform->OpenURL(inviteLink);
}

void MainMenuScript::ClickQuit() {
    if (auto* platform = device().GetModule<PlatformModule>())
        platform->Quit();
    else
        device().RequestQuit();
}

} // namespace bramble
