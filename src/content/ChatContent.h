#pragma once

namespace bramble {

class ChatManager;
class Device;
class GameObject;
class Transform;
struct CharacterParts;
struct TemplateRef;

// What the player's screen needs to know of the chat panel it carries.
struct ChatPanel {
    GameObject* chatMenu = nullptr;     // the panel itself, closed at start
    GameObject* chatButton = nullptr;   // opens the panel; shown on network spawn
    GameObject* notification = nullptr; // unread marker on the chat button
    GameObject* closeButton = nullptr;
};

// Registers the "ChatMessage" line template, and a plain "NetworkPlayer" (a body with its role
// and chat) when the game has not registered its own.
void RegisterChatContent(Device& device);

// Gives a networked player template its role look and chat: the role and chat components (the
// host's and the visitors' shirts and badges on the body) and the chat panel on the player's
// screen canvas.
ChatPanel AddNetworkPlayerParts(GameObject& root, const CharacterParts& body, Transform* canvas);

// The game scene's share of a network game: the player spawner, a scene network object, and the
// places around the spawn point it puts the players on, one for each player a game can hold.
void AddPlayerSpawner(Device& device, const TemplateRef& playerTemplate, GameObject& spawnPoint);

// Fills the player's chat screen with the panel; unless the player binds the open and close buttons
// to its own actions, they open and close the panel through the chat screen.
void BindChatScreen(GameObject& root, const ChatPanel& chat, bool playerBindsButtons);

// Builds the chat panel (lines, input, send and close buttons) and the chat button with its unread
// marker under a player's screen canvas, and wires them into the player's chat component. The
// buttons that open and close the panel are the player's to bind.
ChatPanel BuildChatPanel(Device& device, Transform* canvas, ChatManager& chat);

} // namespace bramble
