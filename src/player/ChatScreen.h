#pragma once
#include "engine/core/Component.h"

namespace bramble {

// The chat's part of the player's screen: the panel, the button that opens it and the button's
// unread marker.
class ChatScreen : public Component {
public:
    Ref<GameObject> ChatMenu;
    Ref<GameObject> ChatButton;
    Ref<GameObject> ChatNotificationLogo;
    BRAMBLE_FIELDS(ChatScreen, ChatMenu, ChatButton, ChatNotificationLogo)

    // Opening the panel marks its lines read.
    void OpenChat();
    void CloseChat();
};

} // namespace bramble
