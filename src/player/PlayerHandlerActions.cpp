// The screen's buttons of the local player: panels it opens and closes itself, and forwarding to
// the features that own the other actions.
#include "engine/core/Device.h"
#include "player/AbilityScreen.h"
#include "player/ChatScreen.h"
#include "player/DailyShopScreen.h"
#include "player/JoinCodeScreen.h"
#include "player/MenuScreen.h"
#include "player/PlayerHandler.h"
#include "player/ScreenActionTargets.h"
#include "presentation/EffectsHandler.h"
#include "session/Session.h"

namespace bramble {

namespace {
// An unset panel opens nothing. Otherwise it is activated first, then handed to the scale-up
// effect.
void Open(const Ref<GameObject>& panel) {
    if (!panel) return;
    panel->SetActive(true);
    EffectsHandler::ScaleUpAndAppear(panel.Get());
}

void Close(const Ref<GameObject>& panel) {
    if (panel) panel->SetActive(false);
}

// Null either when no BuildModeActions is registered on the device or when build mode has no
// selection to give, so each caller checks the result before using it.
StructureSelectionActions* Selection(Device& d) {
    auto* build = d.GetInstance<BuildModeActions>();
    return build ? build->Selection() : nullptr;
}
} // namespace

// Only shows the menu and leaves timeScale alone. The copy hint is reset just on the copy spawned
// on the host in a multiplayer session, since a visitor's MultiplayerCode is empty.
void PlayerHandler::Pause() {
    if (auto* menus = GetComponent<MenuScreen>()) Open(menus->PauseMenu);
    if (spawnedOnHost_ && Session::Of(device()).IsMultiplayer())
        if (auto* code = GetComponent<JoinCodeScreen>()) code->ResetPauseCopyHint();
}

void PlayerHandler::Unpause() {
    if (auto* menus = GetComponent<MenuScreen>()) Close(menus->PauseMenu);
    // Runs even when there is no MenuScreen, so the clock is back at normal speed whatever had
    // changed it.
    device().GetTime().timeScale = 1.0f;
}

void PlayerHandler::OpenDailyShop() {
    // The shop's own check runs before its panel is shown. The two lookups are independent: a
    // missing shop still opens the panel, and a missing screen still runs the check.
    if (auto* shop = device().GetInstance<DailyShopActions>()) shop->OnPlayerCheckShop();
    if (auto* screen = GetComponent<DailyShopScreen>()) Open(screen->DailyShop);
}

void PlayerHandler::CloseDailyShop() {
    device().GetTime().timeScale = 1.0f;
    if (auto* screen = GetComponent<DailyShopScreen>()) Close(screen->DailyShop);
}

void PlayerHandler::CloseZonesMenu() {
    if (auto* menus = GetComponent<MenuScreen>()) Close(menus->ZonesMenu);
}

void PlayerHandler::OpenChat() {
    if (auto* chat = GetComponent<ChatScreen>()) chat->OpenChat();
}

void PlayerHandler::CloseChat() {
    if (auto* chat = GetComponent<ChatScreen>()) chat->CloseChat();
}

// Hands over the code that OnNetworkSpawn stored on the host; in single player and on a visitor
// that string is empty.
void PlayerHandler::CopyCode() {
    if (auto* code = GetComponent<JoinCodeScreen>()) code->CopyCode(MultiplayerCode);
}

void PlayerHandler::CopyCode2() {
    if (auto* code = GetComponent<JoinCodeScreen>()) code->CopyCode2(MultiplayerCode);
}

void PlayerHandler::CloseCodePopup() {
    if (auto* code = GetComponent<JoinCodeScreen>()) code->CloseCodePopup();
}

void PlayerHandler::DisableCodePopup() {
    if (auto* code = GetComponent<JoinCodeScreen>()) code->DisableCodePopup();
}

// In multiplayer the deletion goes out as a server call, otherwise it runs directly on this
// device. ConfirmPaint and Deselect split the same way, so a new selection action that changes the
// shared world needs both branches.
void PlayerHandler::ConfirmDeleteTile() {
    StructureSelectionActions* selection = Selection(device());
    if (!selection) return;
    if (Session::Of(device()).IsMultiplayer())
        selection->DeleteServerRpc();
    else
        selection->Delete();
}

void PlayerHandler::ConfirmPaint() {
    StructureSelectionActions* selection = Selection(device());
    if (!selection) return;
    if (Session::Of(device()).IsMultiplayer())
        selection->PaintServerRpc();
    else
        selection->Paint();
}

void PlayerHandler::Deselect() {
    StructureSelectionActions* selection = Selection(device());
    if (!selection) return;
    if (Session::Of(device()).IsMultiplayer())
        selection->DeselectServerRpc();
    else
        selection->Deselect();
}

// Unlike delete, paint and deselect, this calls Move directly in both modes, with no session check
// here.
void PlayerHandler::MoveTile() {
    if (StructureSelectionActions* selection = Selection(device())) selection->Move();
}

// Goes to build mode rather than to the selection; the calls that delete are in ConfirmDeleteTile.
void PlayerHandler::DeleteTile() {
    if (auto* build = device().GetInstance<BuildModeActions>()) build->ConfirmDelete();
}

void PlayerHandler::NormalTileInfo() {
    if (auto* build = device().GetInstance<BuildModeActions>()) build->NormalStructureInfo();
}

void PlayerHandler::ClaimDailyQuestReward() {
    if (auto* quest = device().GetInstance<DailyQuestActions>()) quest->ClaimReward();
}

// Plays the splash sound only; no paint is applied here.
void PlayerHandler::SplashPaint() {
    auto* abilities = GetComponent<AbilityScreen>();
    if (abilities && abilities->PaintSplashAudio) abilities->PaintSplashAudio->Play();
}

} // namespace bramble
