#pragma once
#include "engine/net/RpcMethod.h"

namespace bramble {

// A server call declared as a member next to its method, with its fixed wire id:
//   ServerRpc<&Pot::HarvestServerRpc> harvest{this, 1774495633, RpcOwnership::OwnerOnly};
// Calling it sends the arguments to the host, or runs the method at once on the host. A method
// whose last parameter is ServerRpcParams learns the sender's client id.
template <auto Method> class ServerRpc {
public:
    using M = RpcMethod<Method>;

    ServerRpc(typename M::Class* owner, uint32_t wireId, RpcOwnership ownership = RpcOwnership::Anyone)
        : owner_(owner) {
        entry_.wireId = wireId;
        entry_.direction = RpcDirection::Server;
        entry_.ownerOnly = ownership == RpcOwnership::OwnerOnly;
        entry_.signature = M::Signature();
        entry_.name = M::Name();
        entry_.invoke = &M::Invoke;
        owner->AddRpc(entry_);
    }
    ServerRpc(const ServerRpc&) = delete;
    ServerRpc& operator=(const ServerRpc&) = delete;

    template <class... U> void operator()(U&&... args) const {
        auto route = owner_->RouteServerCall(entry_);
        if (route == NetworkedComponent::CallRoute::Drop) return;
        typename M::Wire values{std::forward<U>(args)...};
        if (route == NetworkedComponent::CallRoute::RunHere) {
            M::Call(*owner_, values, 0);
            return;
        }
        std::vector<uint8_t> bytes;
        WireWriter w(bytes);
        M::Encode(w, values);
        owner_->SendCall(entry_, bytes);
    }

    uint32_t WireId() const { return entry_.wireId; }

private:
    typename M::Class* owner_;
    RpcEntry entry_;
};

} // namespace bramble
