#pragma once
#include "engine/net/RpcMethod.h"

namespace bramble {

// A client call declared as a member next to its method, with its fixed wire id:
//   ClientRpc<&Pot::ShowFruitClientRpc> showFruit{this, 4149770054};
// Calling it on the host runs the method there and on every client; on a client it sends
// nothing.
template <auto Method> class ClientRpc {
public:
    using M = RpcMethod<Method>;
    static_assert(!M::T::kHasParams, "client calls take no ServerRpcParams");

    ClientRpc(typename M::Class* owner, uint32_t wireId) : owner_(owner) {
        entry_.wireId = wireId;
        entry_.direction = RpcDirection::Client;
        entry_.signature = M::Signature();
        entry_.name = M::Name();
        entry_.invoke = &M::Invoke;
        owner->AddRpc(entry_);
    }
    ClientRpc(const ClientRpc&) = delete;
    ClientRpc& operator=(const ClientRpc&) = delete;

    template <class... U> void operator()(U&&... args) const {
        if (owner_->RouteClientCall(entry_) == NetworkedComponent::CallRoute::Drop) return;
        typename M::Wire values{std::forward<U>(args)...};
        std::vector<uint8_t> bytes;
        WireWriter w(bytes);
        M::Encode(w, values);
        owner_->SendCall(entry_, bytes);
        M::Call(*owner_, values, 0);
    }

    uint32_t WireId() const { return entry_.wireId; }

private:
    typename M::Class* owner_;
    RpcEntry entry_;
};

} // namespace bramble
