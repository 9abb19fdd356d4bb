#pragma once

namespace bramble {

class ChatManager;
class Device;
class GameObject;
class Transform;

// What the player's screen needs to know of the chat panel it carries.
struct ChatPanel {
    GameObject* chatMenu = nullptr;     // the panel itself, closed at start
    GameObject* chatButton = nullptr;   // opens the panel; shown on network spawn
    GameObject* notification = nullptr; // unread marker on the chat button
    GameObject* closeButton = nullptr;
};

// Registers the "ChatMessage" line template.
void RegisterChatContent(Device& device);

// Builds the chat panel (lines, input, send and close buttons) and the chat button with its unread
// marker under a player's screen canvas, and wires them into the player's chat component. The
// buttons that open and close the panel are the player's to bind.
ChatPanel BuildChatPanel(Device& device, Transform* canvas, ChatManager& chat);

} // namespace bramble
