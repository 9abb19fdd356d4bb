/*
 * Answers whether a client's call may act on an object, from the player and ownership the network
 * layer records. The constructor resolves the sender once, and the checks then use that result,
 * logging a reason whenever they return false. Refuse only logs, so stopping the call is left to
 * the code that asked.
 */
#include "farming/CallSender.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkedComponent.h"
#include "farming/HeldItemFollow.h"
#include "farming/ItemHand.h"

namespace bramble {

CallSender::CallSender(NetworkedComponent& receiver, uint64_t clientId) : receiver_(receiver), clientId_(clientId) {
    NetworkManager* m = receiver.GetNetworkManager();
    // Without a network manager the game runs alone, and the caller counts as the host.
    isHost_ = !m || (m->IsHost() && clientId == m->LocalClientId());
    const NetworkClient* client = m ? m->FindClient(clientId) : nullptr;
    NetworkObject* player = client ? client->PlayerObject.Get() : nullptr;
    body_ = player ? &player->gameObject() : nullptr;
}

ItemHand* CallSender::Hand() const {
    return body_ ? body_->GetComponent<ItemHand>() : nullptr;
}

void CallSender::Refuse(const char* call, const char* why) const {
    receiver_.device().GetLog().Warning(
        Str("[HOST] ", call, " from client ", clientId_, " refused: ", why));
}

bool CallSender::Reaches(const GameObject& target, const char* call) const {
    // Tested before the body, so the host passes even while it has no player object.
    if (isHost_) return true;
    if (!body_) {
        Refuse(call, "the sender has no player");
        return false;
    }
    float distance = (body_->transform().Position() - target.transform().Position()).Magnitude();
    // Exactly 8 m still passes.
    if (distance <= kReach) return true;
    receiver_.device().GetLog().Warning(Str("[HOST] ", call, " from client ", clientId_, " refused: ",
                                            target.Name(), " is ", distance, " m from the sender's player"));
    return false;
}

bool CallSender::MayTake(const GameObject& item, const char* call) const {
    // A model in someone's hand is not lying in the world.
    if (auto* follow = item.GetComponent<HeldItemFollow>(); follow && follow->intendedposition && !follow->StorageItem) {
        Refuse(call, "the item is in a hand");
        return false;
    }
    return Reaches(item, call);
}

bool CallSender::Owns(const char* call) const {
    if (isHost_ || receiver_.OwnerClientId() == clientId_) return true;
    Refuse(call, "it acts on another player's object");
    return false;
}

} // namespace bramble
