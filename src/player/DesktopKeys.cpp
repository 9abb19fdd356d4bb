/*
 * Polls the pause and chat keys once per frame, after a chain of guards. This component must sit
 * on the same object as the device's player instance, and the bindings are read afresh on each
 * poll.
 */
#include "player/DesktopKeys.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/ui/UiModule.h"
#include "player/ChatScreen.h"
#include "player/MenuScreen.h"
#include "player/PlayerHandler.h"
#include "presentation/SettingsHandler.h"
#include "session/Session.h"

namespace bramble {

void DesktopKeys::OnFrame() {
    PlayerHandler* player = GetComponent<PlayerHandler>();
    InputModule* input = device().GetModule<InputModule>();
    if (!player || player != PlayerHandler::Instance() || !input) return;
    if (auto* ui = device().GetModule<UiModule>(); ui && ui->FocusedField()) return;
    SettingsHandler* page = settings.Get();
    // A key pressed during rebinding belongs to the settings page; acting on it here would also
    // pause the game or open the chat.
    if (page && page->Rebinding()) return;
    const GameSettings& keys = GameSettings::Of(device());
    if (input->GetKeyDown(keys.Key(GameKey::Pause))) {
        auto* menus = GetComponent<MenuScreen>();
        // The settings page is tested before the pause menu, so with both active one press leaves
        // only the settings.
        if (page && page->Settings && page->Settings->ActiveSelf())
            page->ExitSettings();
        else if (menus && menus->PauseMenu && menus->PauseMenu->ActiveSelf())
            player->Unpause();
        else
            player->Pause();
    }
    if (input->GetKeyDown(keys.Key(GameKey::Chat)) && Session::Of(device()).IsMultiplayer()) {
        auto* chat = GetComponent<ChatScreen>();
        if (chat && chat->ChatMenu && !chat->ChatMenu->ActiveSelf()) player->OpenChat();
    }
}

} // namespace bramble
