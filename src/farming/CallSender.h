#pragma once
#include <cstdint>

namespace bramble {

class GameObject;
class ItemHand;
class NetworkedComponent;

// Host: who sent a server call, seen through the host's own world. A visitor's call names
// objects and values; the host checks them against the player it spawned for that visitor, the
// hand it filled for them and the distance between that player and the target. Calls the host
// makes itself are its own world's doing and always reach.
class CallSender {
public:
    // Prompts open within about 2.5 m; the rest covers the owner-moved player's lag on the host.
    static constexpr float kReach = 8.0f;

    CallSender(NetworkedComponent& receiver, uint64_t clientId);

    uint64_t Id() const { return clientId_; }
    bool IsHost() const { return isHost_; }
    // The sender's player object on the host, or nullptr while it has none.
    GameObject* Body() const { return body_; }
    // The sender's hand as the host keeps it, or nullptr.
    ItemHand* Hand() const;
    // Whether the sender's player stands within reach of the target; logs a refusal for call.
    bool Reaches(const GameObject& target, const char* call) const;
    // Whether the sender may take this world item: it lies in no hand and within reach.
    bool MayTake(const GameObject& item, const char* call) const;
    // Whether the sender owns the receiving component's object (the host owns everything it
    // calls); logs a refusal for call.
    bool Owns(const char* call) const;
    // A plain refusal line in the log of the receiving device, naming the sender.
    void Refuse(const char* call, const char* why) const;

private:
    NetworkedComponent& receiver_;
    uint64_t clientId_;
    bool isHost_ = false;
    GameObject* body_ = nullptr;
};

} // namespace bramble
