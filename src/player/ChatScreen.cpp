/*
 * Switches the chat panel and its unread marker, skipping references that are not set. Closing
 * clears the marker too, so one set while the panel was open does not outlive it.
 */
#include "player/ChatScreen.h"
#include "engine/core/GameObject.h"
#include "presentation/EffectsHandler.h"

namespace bramble {

void ChatScreen::OpenChat() {
    if (ChatMenu) {
        ChatMenu->SetActive(true);
        EffectsHandler::ScaleUpAndAppear(ChatMenu.Get());
    }
    if (ChatNotificationLogo) ChatNotificationLogo->SetActive(false);
}

void ChatScreen::CloseChat() {
    if (ChatMenu) ChatMenu->SetActive(false);
    if (ChatNotificationLogo) ChatNotificationLogo->SetActive(false);
}

} // namespace bramble
