#pragma once
#include "engine/core/Component.h"
#include "engine/net/ReplicatedBase.h"
#include "engine/net/RpcEntry.h"
#include <string>
#include <vector>

namespace bramble {

class NetworkObject;
class NetworkManager;

// A component that can carry replicated variables and remote calls. Its calls and variables
// are members that register themselves here when the component is constructed, so their table
// is complete before the component is attached anywhere:
//
//   class PotScript : public NetworkedComponent {
//   public:
//       Replicated<int> FruitID{this, "FruitID"};
//       void HarvestServerRpc(int32_t amount, ServerRpcParams params);
//       ServerRpc<&PotScript::HarvestServerRpc> harvest{this, 0x1234abcd, RpcOwnership::OwnerOnly};
//   };
//   ... harvest(3);   // sends to the host (or runs there when this device is the host)
class NetworkedComponent : public Component {
public:
    // The network object this component belongs to while it is spawned.
    NetworkObject* GetNetworkObject() const { return netObject_; }
    NetworkManager* GetNetworkManager() const;
    bool IsSpawned() const { return netObject_ != nullptr; }
    bool IsHost() const;
    bool IsServer() const { return IsHost(); }
    bool IsClient() const;
    bool IsOwner() const;
    bool IsOwnedByServer() const;
    bool IsLocalPlayer() const;
    // Whether the game declared itself a network game to the network module.
    bool InNetworkGame() const;
    // Whether this device decides this component's shared state: the game is played alone (no
    // network game declared to the network module), or this device hosts it.
    bool HasAuthority() const;
    uint64_t OwnerClientId() const;
    uint64_t NetworkObjectId() const;

    const std::vector<RpcEntry>& RpcTable() const { return rpcs_; }
    const RpcEntry* FindRpc(uint32_t wireId) const;
    // A call's 1-based place in the table in wire-id order (0: not in it), and back: the compact
    // name a call goes by on the wire.
    uint32_t RpcSlot(uint32_t wireId) const;
    const RpcEntry* RpcAtSlot(uint32_t slot) const;
    const std::vector<ReplicatedBase*>& ReplicatedVariables() const { return vars_; }
    // Problems found while the table was built (duplicate wire ids or variable names); empty
    // when the table is sound.
    const std::string& TableErrors() const { return tableErrors_; }

    // State beyond the replicated variables that a late joiner needs (an animator's values).
    virtual void WriteSpawnState(WireWriter&) const {}
    // With apply unset, only checks that the state decodes.
    virtual bool ReadSpawnState(WireReader&, bool /*apply*/) { return true; }

    // --- used by the call and variable members ---
    void AddRpc(const RpcEntry& entry);
    void AddVariable(ReplicatedBase* variable, uint32_t& index);
    enum class CallRoute { Drop, RunHere, Send };
    // What a server call made on this device does; logs refusals.
    CallRoute RouteServerCall(const RpcEntry& entry) const;
    // Drop, or Send (to every client, and run here on the host).
    CallRoute RouteClientCall(const RpcEntry& entry) const;
    void SendCall(const RpcEntry& entry, std::span<const uint8_t> args);
    bool MayWriteVariable(const ReplicatedBase& variable) const;
    void VariableWritten(const ReplicatedBase& variable);

private:
    friend class NetworkObject;
    friend class NetworkManager;
    std::vector<RpcEntry> rpcs_;
    std::vector<ReplicatedBase*> vars_;
    std::string tableErrors_;
    NetworkObject* netObject_ = nullptr;
    uint32_t netIndex_ = 0;
    int8_t registered_ = -1; // whether its type's table is compared at the join; -1: not asked yet
};

} // namespace bramble
