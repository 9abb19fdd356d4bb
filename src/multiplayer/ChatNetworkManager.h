#pragma once
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/ServerRpc.h"
#include <optional>
#include <string>

namespace bramble {

// A plain text relay through the host with no display; kept for the wire table.
class ChatNetworkManager : public NetworkedComponent {
public:
    BRAMBLE_COMPONENT(ChatNetworkManager)

    void SendChatMessageServerRpc(std::optional<std::string> message);
    void ReceiveChatMessageClientRpc(std::optional<std::string> message);
    ServerRpc<&ChatNetworkManager::SendChatMessageServerRpc> sendChatMessageServerRpc{this, 327964460u};
    ClientRpc<&ChatNetworkManager::ReceiveChatMessageClientRpc> receiveChatMessageClientRpc{this,
                                                                                            1257993705u};
};

} // namespace bramble

BRAMBLE_NETWORKED(ChatNetworkManager)
