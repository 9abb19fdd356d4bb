/*
 * Networked components keep their tables of remote calls and replicated variables here, and decide
 * what a call or a variable write does on this device. Calls are first routed to be dropped, run
 * locally or sent, and sending then goes through the manager of the component's network object.
 * netObject_ is null while the component is not spawned, and each path handles that case itself.
 */
#include "engine/net/NetworkedComponent.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include <cstdio>
#include <cstring>

namespace bramble {

namespace {
constexpr const char* kOwnerOnlyRefusal = "Only the owner can invoke a ServerRpc that requires ownership!";

// The manager of the device being stepped, for calls made on objects that are not spawned.
NetworkManager* RunningManager() {
    Device* d = Device::CurrentOrNull();
    NetModule* m = d ? d->GetModule<NetModule>() : nullptr;
    NetworkManager* mgr = m ? m->Manager() : nullptr;
    return mgr && mgr->IsListening() ? mgr : nullptr;
}
} // namespace

NetworkManager* NetworkedComponent::GetNetworkManager() const {
    return netObject_ ? netObject_->Manager() : nullptr;
}
bool NetworkedComponent::IsHost() const {
    // Before the spawn there is no object to ask, so the answer comes from the current device's
    // listening manager, and is false if there is none.
    auto* m = netObject_ ? netObject_->Manager() : RunningManager();
    return m && m->IsHost();
}
bool NetworkedComponent::IsClient() const {
    auto* m = netObject_ ? netObject_->Manager() : RunningManager();
    return m && m->IsClient();
}
bool NetworkedComponent::IsOwner() const {
    return netObject_ && netObject_->IsOwner();
}
bool NetworkedComponent::IsOwnedByServer() const {
    // Unspawned counts as server-owned, in line with OwnerClientId returning 0 then.
    return !netObject_ || netObject_->IsOwnedByServer();
}
bool NetworkedComponent::IsLocalPlayer() const {
    return netObject_ && netObject_->IsLocalPlayer();
}
bool NetworkedComponent::InNetworkGame() const {
    NetModule* net = device().GetModule<NetModule>();
    return net && net->NetworkGame();
}
bool NetworkedComponent::HasAuthority() const {
    // In a declared network game with no manager listening yet, an unspawned component has no
    // authority on any device.
    return !InNetworkGame() || IsHost();
}
uint64_t NetworkedComponent::OwnerClientId() const {
    return netObject_ ? netObject_->OwnerClientId() : 0;
}
uint64_t NetworkedComponent::NetworkObjectId() const {
    return netObject_ ? netObject_->NetworkObjectId() : 0;
}

// The pointer leads into rpcs_, so a later AddRpc can invalidate it.
const RpcEntry* NetworkedComponent::FindRpc(uint32_t wireId) const {
    for (const auto& e : rpcs_)
        if (e.wireId == wireId) return &e;
    return nullptr;
}

namespace {
// The 1-based place of a wire id among the table's ids in increasing order.
uint32_t PlaceOf(const std::vector<RpcEntry>& rpcs, uint32_t wireId) {
    // Counts the smaller ids, so declaration order does not matter: ids 0x30, 0x10 and 0x20 get
    // places 3, 1 and 2.
    uint32_t below = 0;
    for (const auto& e : rpcs)
        below += e.wireId < wireId;
    return below + 1;
}
} // namespace

uint32_t NetworkedComponent::RpcSlot(uint32_t wireId) const {
    // The lookup is needed because PlaceOf gives a place even to an id that is not in the table.
    return FindRpc(wireId) ? PlaceOf(rpcs_, wireId) : 0;
}

const RpcEntry* NetworkedComponent::RpcAtSlot(uint32_t slot) const {
    // Tables hold a handful of calls: counting beats keeping a sorted copy per instance.
    for (const auto& e : rpcs_)
        if (PlaceOf(rpcs_, e.wireId) == slot) return &e;
    // Reached for slot 0 and for slots beyond the table's size, since places run from 1 to the
    // number of entries.
    return nullptr;
}

void NetworkedComponent::AddRpc(const RpcEntry& entry) {
    if (FindRpc(entry.wireId)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "duplicate remote call wire id 0x%08x; ", entry.wireId);
        tableErrors_ += buf;
        return; // the first declaration keeps the id
    }
    rpcs_.push_back(entry);
}

void NetworkedComponent::AddVariable(ReplicatedBase* variable, uint32_t& index) {
    // A duplicate name is recorded but the variable is still added, unlike a duplicate call, so
    // the indexes of later variables do not shift.
    for (auto* v : vars_)
        if (std::strcmp(v->Name(), variable->Name()) == 0)
            tableErrors_ += std::string("duplicate replicated variable name \"") + variable->Name() + "\"; ";
    // Taken before the push, so it is the variable's own position: the third one gets 2.
    index = uint32_t(vars_.size());
    vars_.push_back(variable);
}

NetworkedComponent::CallRoute NetworkedComponent::RouteServerCall(const RpcEntry& entry) const {
    if (!netObject_) {
        if (auto* m = RunningManager())
            m->LogWarning(std::string("server call on ") + TypeName() +
                          " of an object that is not spawned; not sent");
        return CallRoute::Drop;
    }
    NetworkManager* m = netObject_->Manager();
    // Ownership is checked before the host test, so the host is refused too when a client owns the
    // object. For an object owned by client 2, an owner-only call is dropped on the host and sent
    // from client 2; without ownerOnly the host would run it.
    if (entry.ownerOnly && !netObject_->IsOwner()) {
        m->LogError(kOwnerOnlyRefusal);
        return CallRoute::Drop;
    }
    return m->IsHost() ? CallRoute::RunHere : CallRoute::Send;
}

NetworkedComponent::CallRoute NetworkedComponent::RouteClientCall(const RpcEntry&) const {
    if (!netObject_) {
        // Only the host gets the warning, as a client's call would be dropped even on a spawned
        // object.
        if (auto* m = RunningManager(); m && m->IsHost())
            m->LogWarning(std::string("client call on ") + TypeName() +
                          " of an object that is not spawned; not sent");
        return CallRoute::Drop;
    }
    return netObject_->Manager()->IsHost() ? CallRoute::Send : CallRoute::Drop;
}

void NetworkedComponent::SendCall(const RpcEntry& entry, std::span<const uint8_t> args) {
    // Does not repeat the routing checks; the caller must have got Send from one of the Route
    // methods.
    if (netObject_) netObject_->Manager()->SendCall(*this, entry, args);
}

bool NetworkedComponent::MayWriteVariable(const ReplicatedBase& variable) const {
    // An unspawned component may be written on any device, and the value then stays local.
    if (!netObject_ || netObject_->Manager()->IsHost()) return true;
    netObject_->Manager()->LogError(std::string("a client cannot write the replicated variable \"") +
                                    variable.Name() + "\" of " + TypeName() + "; only the host writes it");
    return false;
}

void NetworkedComponent::VariableWritten(const ReplicatedBase& variable) {
    // Passes on the index, not the value. Writes made before the spawn send nothing from here.
    if (netObject_ && netObject_->Manager()->IsHost())
        netObject_->Manager()->SendVariable(*this, variable.Index());
}

} // namespace bramble
