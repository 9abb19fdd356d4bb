/*
 * Carries chat lines from one player to all the others through the host. A typed line gets a name
 * block and a colour code, goes to the host by server call, and is checked by MayRelay and
 * flattened by OneLine before the client call sends it out. On arrival it is handed to the
 * device's own registered ChatManager, whichever copy received the call, and AddMessage builds the
 * visible line. Registration takes place in OnFirstFrame, and only for the spawned object that
 * this device owns.
 */
#include "multiplayer/ChatManager.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"
#include "multiplayer/ChatMessage.h"
#include "player/ChatScreen.h"
#include "player/PlayerHandler.h"

namespace bramble {

namespace {
constexpr const char* kVisitorPrefix = "[VISITOR]:\n";
// The block SendChatMessage builds when the sender has no name; MayRelay has to accept it from
// visitors in colour 0.
constexpr const char* kNoNamePrefix = "[]:\n";
// Room for the longest sender prefix on top of the typed text.
constexpr size_t kPrefixAllowance = 16;
} // namespace

ChatManager* ChatManager::LocalInstance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<ChatManager>() : nullptr;
}

bool ChatManager::IsBlank(const std::string& text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    return true;
}

void ChatManager::OnFirstFrame() {
    bool owned = IsSpawned() && IsOwner();
    if (owned) {
        device().SetInstance<ChatManager>(this);
        if (GameObject* content = chatContent.Get()) content->SetActive(true);
    }
    if (InputField* input = chatInput.Get()) {
        input->characterLimit = kCharacterLimit;
        // Copies that belong to other players keep their input field hidden, so only the owner can
        // type.
        input->gameObject().SetActive(owned);
    }
}

void ChatManager::OnDestroy() {
    device().ClearInstance<ChatManager>(this);
}

void ChatManager::OnFrame() {
    if (!IsSpawned() || !IsOwner()) return;
    auto* input = device().GetModule<InputModule>();
    if (input && input->GetKeyDown(KeyCode::Return)) Sendmsg();
}

void ChatManager::Sendmsg() {
    InputField* input = chatInput.Get();
    // Blank text is neither sent nor cleared; the field is emptied only after a line has gone out.
    if (!input || IsBlank(input->text)) return;
    SendChatMessage(input->text, playerName);
    input->Clear();
}

void ChatManager::SendChatMessage(const std::string& message, const std::optional<std::string>& sender) {
    if (IsBlank(message)) return;
    std::string name = sender.value_or("");
    std::string line = "[" + name + "]:\n" + message;
    // Colour 1 marks a visitor and 0 any other name; -1 is used for the server's own announcement.
    sendChatMessageServerRpc(std::optional<std::string>(line), name == "VISITOR" ? 1 : 0);
}

void ChatManager::SendServerMessage() {
    sendChatMessageServerRpc(std::optional<std::string>(kVisitorJoined), -1);
}

bool ChatManager::MayRelay(const std::string& message, int32_t clr, uint64_t sender, std::string& why) {
    // The typed part follows the sender's name and may be as long as the input field allows.
    size_t nameEnd = message.find("]:\n");
    // The 3 skips the "]:" and line break that close the name block. Without a block the whole
    // message counts as typed text.
    std::string_view typed = nameEnd == std::string::npos ? std::string_view(message)
                                                          : std::string_view(message).substr(nameEnd + 3);
    // Both limits are needed: the first holds the typed part to 200 characters, the second holds
    // the whole line to 216, so a very long name cannot slip past. A full visitor line has 11 +
    // 200 = 211.
    if (Utf8::CountCodePoints(typed) > size_t(kCharacterLimit) ||
        Utf8::CountCodePoints(message) > size_t(kCharacterLimit) + kPrefixAllowance) {
        why = "longer than the chat limit";
        return false;
    }
    for (char c : message)
        if ((unsigned char)c < 0x20 && c != '\n') {
            why = "control characters";
            return false;
        }
    // Client 0 is exempt from the name and colour rules below, but not from the length and
    // character checks above.
    if (sender == 0) return true;
    if (clr == -1) {
        if (message == kVisitorJoined) return true;
        why = "a visitor's line in the server's colour";
        return false;
    }
    // A search from position 0 that returns 0 means the line starts with the prefix. Name and
    // colour must agree: a "[VISITOR]" line in colour 0 is refused.
    if (message.rfind(kVisitorPrefix, 0) == 0 && clr == 1) return true;
    if (message.rfind(kNoNamePrefix, 0) == 0 && clr == 0) return true;
    why = "a visitor's line under another name";
    return false;
}

std::string ChatManager::OneLine(const std::string& message) {
    size_t nameEnd = message.find("]:\n");
    if (nameEnd == std::string::npos) nameEnd = 0;
    else nameEnd += 3;
    std::string out = message;
    // Starting after the name block keeps its own break: "[VISITOR]:\nhi\nyou" becomes
    // "[VISITOR]:\nhi you". Without a block every break is replaced.
    for (size_t i = nameEnd; i < out.size(); ++i)
        if (out[i] == '\n') out[i] = ' ';
    return out;
}

void ChatManager::SendChatMessageServerRpc(std::optional<std::string> message, int32_t clr,
                                           ServerRpcParams params) {
    if (!message) return;
    std::string why;
    if (!MayRelay(*message, clr, params.SenderClientId, why)) {
        device().GetLog().Warning(Str("chat: refused a line from client ", params.SenderClientId, ": ", why));
        return;
    }
    // The only line break on screen is the one after the sender's name: a typed one could draw a
    // name block of its own ("[HOST]:") under the sender's.
    receiveChatMessageClientRpc(std::optional<std::string>(OneLine(*message)), clr);
}

void ChatManager::ReceiveChatMessageClientRpc(std::optional<std::string> message, int32_t role) {
    if (ChatManager* local = LocalInstance()) local->AddMessage(message.value_or(""), role);
}

void ChatManager::AddMessage(const std::string& msg, int32_t role) {
    GameObject* content = chatContent.Get();
    if (!content) return;
    GameObject* lineObject = device().Instantiate(chatMessagePrefab, &content->transform());
    if (!lineObject) return;
    ChatMessage* line = lineObject->GetComponentInChildren<ChatMessage>(true);
    Text* text = line ? line->messageText.Get() : nullptr;
    if (text) text->text = msg;
    // Without the player's screen to ask, the panel is open when its lines are on screen.
    PlayerHandler* player = PlayerHandler::Instance();
    ChatScreen* screen = player ? player->GetComponent<ChatScreen>() : nullptr;
    bool panelOpen =
        screen && screen->ChatMenu ? screen->ChatMenu->ActiveInHierarchy() : content->ActiveInHierarchy();
    if (!panelOpen)
        if (GameObject* logo = NotificationLogo.Get()) logo->SetActive(true);
    device().GetLog().Info(Str("chat: a line in colour code ", role, " was added"));
    // A line without a text object still stays in the panel and raises the notification; only the
    // colouring is skipped. An unknown role keeps the prefab's colour.
    if (!text) return;
    if (role == 0)
        text->color = Color{1, 1, 1, 1};
    else if (role == 1)
        text->color = VisitorChatColor;
    else if (role == -1)
        text->color = Color{0, 1, 0, 1};
}

} // namespace bramble
