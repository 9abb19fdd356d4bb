#pragma once

namespace bramble {

class GameObject;
class PlayerHandler;
struct ChatPanel;

// The player's menus on its screen canvas: the pause menu with the join code, the host's join-code
// popup, the zones menu, the daily shop panel and its button. Their buttons are bound to the
// player's actions, and so are the chat panel's when the player carries one.
void BuildPlayerMenus(GameObject& root, PlayerHandler& player, const ChatPanel* chat);

} // namespace bramble
