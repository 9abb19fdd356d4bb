/*
 * Passes a message of at most 200 characters on to the clients, which ignore it; an absent message
 * is passed on too.
 */
#include "multiplayer/ChatNetworkManager.h"
#include "engine/ui/Utf8.h"
#include "multiplayer/ChatManager.h"

namespace bramble {

void ChatNetworkManager::SendChatMessageServerRpc(std::optional<std::string> message) {
    if (message && Utf8::CountCodePoints(*message) > size_t(ChatManager::kCharacterLimit)) return;
    receiveChatMessageClientRpc(message);
}

void ChatNetworkManager::ReceiveChatMessageClientRpc(std::optional<std::string>) {}

} // namespace bramble
