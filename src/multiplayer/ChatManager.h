#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "engine/math/Color.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/ServerRpc.h"
#include "engine/ui/InputField.h"
#include <optional>
#include <string>

namespace bramble {

// The chat of one player object. Lines are sent to the host, which relays them to every device;
// each device shows them in its own player's chat panel, coloured by the sender's role.
class ChatManager : public NetworkedComponent {
public:
    TemplateRef chatMessagePrefab;
    Ref<GameObject> chatContent;
    Ref<InputField> chatInput;
    Ref<GameObject> NotificationLogo;
    std::optional<std::string> playerName;
    Color VisitorChatColor{0.55f, 0.85f, 1.0f, 1.0f};
    BRAMBLE_FIELDS(ChatManager, chatMessagePrefab, chatContent, chatInput, NotificationLogo, playerName,
                   VisitorChatColor)

    // The typed part of a line, in characters; the input field uses the same limit.
    static constexpr int kCharacterLimit = 200;
    static constexpr const char* kVisitorJoined = "[SERVER]:\nA VISITOR HAS JOINED THE SERVER!";

    static ChatManager* LocalInstance();

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

    void Sendmsg();
    void SendChatMessage(const std::string& message, const std::optional<std::string>& sender);
    void SendServerMessage();
    void AddMessage(const std::string& msg, int32_t role);

    void SendChatMessageServerRpc(std::optional<std::string> message, int32_t clr, ServerRpcParams params);
    void ReceiveChatMessageClientRpc(std::optional<std::string> message, int32_t role);
    ServerRpc<&ChatManager::SendChatMessageServerRpc> sendChatMessageServerRpc{this, 3222141387u};
    ClientRpc<&ChatManager::ReceiveChatMessageClientRpc> receiveChatMessageClientRpc{this, 1489215050u};

    // Whether the host relays a line from this sender: bounded length, plain text, and a visitor
    // may neither speak as the host nor as the server.
    static bool MayRelay(const std::string& message, int32_t clr, uint64_t sender, std::string& why);
    static bool IsBlank(const std::string& text);
    // The line with every line break after the sender's name block replaced by a space.
    static std::string OneLine(const std::string& message);
};

} // namespace bramble

BRAMBLE_NETWORKED(ChatManager)
