/*
 * Runs one network session on this device, as host or client. Start makes the transport and resets
 * the session state. PollIncoming then turns transport events into messages, which OnData passes
 * to HostHandle or ClientHandle, while outgoing messages gather in batches until FlushOutgoing
 * hands them to the transport. Reliable and lossy messages use separate batches, a pair for each
 * peer on the host and one pair towards the host on a client. Handlers may run game code that ends
 * the session or destroys the manager, so the receiving loops check for both before going on.
 */
#include "engine/net/NetworkManager.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/RpcEntry.h"
#include <cstdio>

namespace bramble {

namespace {
constexpr const char* kOwnerOnlyRefusal = "Only the owner can invoke a ServerRpc that requires ownership!";

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08x", v);
    return b;
}
} // namespace

// --- lifecycle ---------------------------------------------------------------------------------

void NetworkManager::OnCreate() {
    NetModule* module = device().GetModule<NetModule>();
    if (!module) module = &device().AddModule<NetModule>();
    // The first manager stays the active one. A second is never attached to the module, and Start
    // refuses to run it.
    if (module->Manager() && module->Manager() != this) {
        LogWarning("a second connection manager (" + gameObject().Name() + ") is not used");
        return;
    }
    module->SetManager(this);
}

void NetworkManager::OnDestroy() {
    Shutdown();
    // Only the active manager clears the pointer, so destroying an unused second one leaves the
    // first in place.
    if (NetModule* module = device().GetModule<NetModule>(); module && module->Manager() == this)
        module->SetManager(nullptr);
}

void NetworkManager::LogWarning(const std::string& line) const {
    device().GetLog().Warning(line);
}
void NetworkManager::LogError(const std::string& line) const {
    device().GetLog().Error(line);
}

// A client receives only from the host, so there the id is ignored.
std::string NetworkManager::Who(uint64_t clientId) const {
    return isHost_ ? Str("client ", clientId) : std::string("the host");
}

bool NetworkManager::StartHost() {
    return Start(true);
}
bool NetworkManager::StartClient() {
    return Start(false);
}

// All checks and the transport's own start come before the session fields are touched, so a failed
// start leaves listening_ false and the old values as they were.
bool NetworkManager::Start(bool asHost) {
    const char* role = asHost ? "host" : "client";
    if (listening_) {
        LogWarning(Str("cannot start the ", role, ": a network game is already running"));
        return false;
    }
    if (NetModule* module = device().GetModule<NetModule>(); !module || module->Manager() != this) {
        LogError(Str("cannot start the ", role, ": this connection manager is not the device's active one"));
        return false;
    }
    if (!transportFactory) {
        LogError(Str("cannot start the ", role, ": no transport was chosen"));
        return false;
    }
    transport_ = transportFactory(device(), asHost);
    if (!transport_) {
        LogError(Str("cannot start the ", role, ": the transport factory made no transport"));
        return false;
    }
    std::string error;
    if (!(asHost ? transport_->StartHost(error) : transport_->StartClient(error))) {
        LogError(Str("cannot start the ", role, ": ", error));
        // PollIncoming tests only transport_, so a transport that failed to start must not stay
        // behind.
        transport_.reset();
        return false;
    }
    listening_ = true;
    isHost_ = asHost;
    // The host has the whole world from the start; a client counts as synced only when SyncDoneMsg
    // arrives.
    synced_ = asHost;
    // Id 0 is the host's. A client also holds 0 until its welcome, which ClientHandle reads as not
    // yet joined. Ids handed out begin at 1, so the first two clients get 1 and 2.
    localClientId_ = 0;
    nextClientId_ = 1;
    nextObjectId_ = 1;
    clients_.clear();
    peers_.clear();
    spawned_.clear();
    toHost_ = NetBatch();
    toHostLossy_ = NetBatch();
    stats_ = {};
    // A game session spans scene loads.
    device().DontDestroyOnLoad(&gameObject());
    if (asHost) {
        // The host is listed as a client of its own game but has no entry in peers_.
        clients_[0] = NetworkClient{0, {}};
        networkScene_ = device().ActiveScene();
        // The scene's objects are collected and spawned before the connected callback, so a
        // listener runs after that work is done.
        CollectSceneObjects();
        SpawnSceneObjects();
        device().GetLog().Info("network game started as host");
        OnClientConnected.Invoke(0);
    } else {
        networkScene_.clear();
        device().GetLog().Info("network game started as client");
    }
    return true;
}

void NetworkManager::Shutdown() {
    // Both the module's shutdown hook and OnDestroy end up here; the second call returns at once.
    if (!listening_) return;
    // Messages still waiting in the batches must leave before TearDown closes the transport and
    // clears them.
    FlushOutgoing();
    TearDown(false);
    device().GetLog().Info("network game ended");
}

void NetworkManager::TearDown(bool notify) {
    // Copied now because the fields change further down, while the last line still needs the old
    // values.
    bool wasHost = isHost_;
    bool wasSynced = synced_;
    uint64_t local = localClientId_;
    // Spawn callbacks and destruction can remove other objects, so this walks a separate list of
    // references and tests each one before use.
    std::vector<Ref<NetworkObject>> objects;
    for (auto& [id, o] : spawned_)
        objects.emplace_back(o);
    for (auto& ref : objects) {
        NetworkObject* o = ref.Get();
        if (!o || !o->IsSpawned()) continue;
        RunSpawnCallbacks(*o, false);
        ObjectDestroyed(*o);
        // Scene objects stay in their scene as plain objects; those made from a template go with
        // the session.
        if (!o->IsSceneObject()) device().Destroy(&o->gameObject());
    }
    spawned_.clear();
    listening_ = false;
    synced_ = false;
    if (transport_) transport_->Shutdown();
    transport_.reset();
    peers_.clear();
    clients_.clear();
    sceneObjects_.clear();
    toHost_ = NetBatch();
    toHostLossy_ = NetBatch();
    sceneChangePending_ = false;
    // Only a client that finished joining is told, which pairs with the OnClientConnected sent on
    // its first SyncDoneMsg. It comes last, so a listener sees the session already cleared.
    if (notify && !wasHost && wasSynced) OnClientDisconnected.Invoke(local);
}

std::vector<uint64_t> NetworkManager::ConnectedClientsIds() const {
    std::vector<uint64_t> out;
    for (auto& [id, c] : clients_)
        out.push_back(id);
    return out;
}

const NetworkClient* NetworkManager::FindClient(uint64_t clientId) const {
    auto it = clients_.find(clientId);
    return it == clients_.end() ? nullptr : &it->second;
}

NetworkObject* NetworkManager::FindSpawnedObject(uint64_t networkObjectId) const {
    auto it = spawned_.find(networkObjectId);
    return it == spawned_.end() ? nullptr : it->second;
}

// --- sending -----------------------------------------------------------------------------------

void NetworkManager::Queue(Peer& peer, const NetMessage& m) {
    std::vector<uint8_t> bytes;
    WireWriter w(bytes);
    EncodeNetMessage(m, w);
    // Nothing here asks whether the peer was accepted, which lets RefusePeer queue its reason for
    // a peer that never will be.
    if (!peer.batch.Append(bytes)) {
        LogError(Str("a message of ", bytes.size(), " bytes is too large to send; dropped"));
        return;
    }
    ++stats_.messagesSent;
}

void NetworkManager::Broadcast(const NetMessage& m, uint64_t exceptClient, bool lossy) {
    if (!listening_ || !isHost_) return;
    // The message is encoded once and the same bytes are added to every peer's batch.
    std::vector<uint8_t> bytes;
    WireWriter w(bytes);
    EncodeNetMessage(m, w);
    for (auto& [peerId, peer] : peers_) {
        // A peer still joining gets no broadcasts; SendSnapshot brings it up to date when it is
        // accepted.
        if (!peer.accepted || peer.clientId == exceptClient) continue;
        if (!(lossy ? peer.lossy : peer.batch).Append(bytes)) {
            LogError(Str("a message of ", bytes.size(), " bytes is too large to send; dropped"));
            // The size is the same for every peer, so the first refusal ends the loop.
            return;
        }
        ++stats_.messagesSent;
    }
}

void NetworkManager::SendToHost(const NetMessage& m, bool lossy) {
    if (!listening_ || isHost_) return;
    std::vector<uint8_t> bytes;
    WireWriter w(bytes);
    EncodeNetMessage(m, w);
    if (!(lossy ? toHostLossy_ : toHost_).Append(bytes)) {
        LogError(Str("a message of ", bytes.size(), " bytes is too large to send; dropped"));
        return;
    }
    ++stats_.messagesSent;
}

// Gives null for id 0, because the host is not its own peer.
NetworkManager::Peer* NetworkManager::PeerOfClient(uint64_t clientId) {
    for (auto& [peerId, peer] : peers_)
        if (peer.accepted && peer.clientId == clientId) return &peer;
    return nullptr;
}

void NetworkManager::FlushOutgoing() {
    if (!listening_ || !transport_) return;
    if (isHost_) {
        // Runs before the batches are taken, so whatever it queues leaves in this same flush.
        DetectReparenting();
        for (auto& [peerId, peer] : peers_) {
            for (auto& packet : peer.batch.Take())
                SendPacket(peerId, packet, false);
            for (auto& packet : peer.lossy.Take())
                SendPacket(peerId, packet, true);
        }
    } else {
        for (auto& packet : toHost_.Take())
            SendPacket(kHostPeer, packet, false);
        for (auto& packet : toHostLossy_.Take())
            SendPacket(kHostPeer, packet, true);
    }
}

void NetworkManager::SendPacket(PeerId peer, std::span<const uint8_t> packet, bool lossy) {
    stats_.bytesSent += packet.size();
    ++stats_.packetsSent;
    if (lossy)
        transport_->SendUnsequenced(peer, packet);
    else
        transport_->Send(peer, packet);
}

void NetworkManager::SendCall(NetworkedComponent& component, const RpcEntry& entry,
                              std::span<const uint8_t> args) {
    NetworkObject* o = component.netObject_;
    if (!o || !listening_) return;
    CallMsg m;
    m.toServer = entry.direction == RpcDirection::Server;
    m.objectId = o->id_;
    m.component = component.netIndex_;
    m.wireId = entry.wireId;
    m.args = args;
    // Calls go one way only. A server call on the host (true == true) and a client call on a
    // client (false == false) both stop here.
    if (m.toServer == isHost_) return;
    // registered_ is a cached answer: below 0 means not asked yet, then 0 for no and 1 for yes.
    if (component.registered_ < 0) {
        NetModule* module = device().GetModule<NetModule>();
        component.registered_ = module && module->IsRegistered(component.TypeName());
    }
    // Only a table the join compared may be named by place; another goes by its wire id.
    if (component.registered_) m.slot = component.RpcSlot(entry.wireId);
    ++stats_.callsSent;
    if (isHost_)
        Broadcast(m);
    else
        SendToHost(m);
}

void NetworkManager::SendVariable(NetworkedComponent& component, uint32_t variable) {
    NetworkObject* o = component.netObject_;
    // Values flow from the host only; on a client this returns without sending.
    if (!o || !isHost_ || variable >= component.vars_.size()) return;
    std::vector<uint8_t> value;
    WireWriter w(value);
    component.vars_[variable]->WriteValue(w);
    VarUpdateMsg m;
    m.objectId = o->id_;
    m.component = component.netIndex_;
    m.var = variable;
    // The span points into the local buffer, which is enough because Broadcast encodes the message
    // before it returns.
    m.value = value;
    Broadcast(m);
}

// A moving object's states go unsequenced (the next one supersedes a lost one); a teleport, and
// the settled pose once it stops, go reliably.
bool NetworkManager::IsLossy(const TransformStateMsg& state) {
    // Position with rotation is 1 + 2 = 3, which shares no bit with 8 + 16, so it is lossy. The
    // same pose with kSettled is 19 and goes reliably.
    return !(state.flags & (TransformStateMsg::kTeleport | TransformStateMsg::kSettled));
}

void NetworkManager::SendTransform(const TransformStateMsg& state) {
    if (!listening_) return;
    if (isHost_)
        Broadcast(state, UINT64_MAX, IsLossy(state));
    else
        SendToHost(state, IsLossy(state));
}

// --- receiving ---------------------------------------------------------------------------------

void NetworkManager::PollIncoming() {
    if (!transport_) return;
    std::vector<TransportEvent> events;
    transport_->Poll(events);
    // A handler may destroy this manager. The flag is therefore read through this local and tested
    // before any member is touched.
    auto life = Life();
    for (auto& e : events) {
        if (!life->alive || !transport_) return;
        if (isHost_) {
            switch (e.kind) {
            case TransportEvent::Kind::Connected:
                // Starts from a fresh Peer, so a peer id used again carries nothing over from its
                // earlier connection.
                peers_[e.peer] = Peer{};
                break;
            case TransportEvent::Kind::Disconnected: {
                auto it = peers_.find(e.peer);
                if (it == peers_.end()) break;
                // Both values are copied because the erase ends the entry. Erasing before
                // ClientLeft keeps the despawns it sends from being queued for the peer that left.
                // A peer that was never accepted has no client to remove.
                bool accepted = it->second.accepted;
                uint64_t id = it->second.clientId;
                peers_.erase(it);
                if (accepted) ClientLeft(id);
                break;
            }
            case TransportEvent::Kind::Data:
                OnData(e.peer, e.data);
                break;
            }
        } else {
            switch (e.kind) {
            case TransportEvent::Kind::Connected:
                // The hello has to be the first message, since the host refuses a peer that opens
                // with anything else. It waits in the batch for the next flush.
                SendToHost(HelloMsg{kNetProtocolVersion, device().GetModule<NetModule>()->TableChecksum()});
                break;
            case TransportEvent::Kind::Disconnected:
                HostLost();
                // The session is gone by now, so the remaining events are left unread.
                return;
            case TransportEvent::Kind::Data:
                OnData(e.peer, e.data);
                break;
            }
        }
    }
}

void NetworkManager::OnData(PeerId peerId, std::span<const uint8_t> packet) {
    stats_.bytesReceived += packet.size();
    Peer* peer = nullptr;
    if (isHost_) {
        auto it = peers_.find(peerId);
        if (it == peers_.end()) return;
        peer = &it->second;
    }
    std::string who =
        peer ? (peer->accepted ? Str("client ", peer->clientId) : std::string("a joining device"))
             : std::string("the host");
    std::vector<std::span<const uint8_t>> messages;
    std::string error;
    // With broken framing the message borders are unknown, so the whole packet is dropped and
    // counted as one message.
    if (!SplitNetPacket(packet, messages, error)) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a packet from ", who, ": ", error));
        return;
    }
    auto life = Life();
    for (auto& bytes : messages) {
        NetMessage m;
        if (!DecodeNetMessage(bytes, m, error)) {
            ++stats_.messagesDropped;
            LogError(Str("dropped a message from ", who, ": ", error));
            // The framing already fixed where each message ends, so one that cannot be decoded
            // does not spoil those after it.
            continue;
        }
        if (isHost_) {
            // The peer may have gone (refused) while its packet was being read.
            auto it = peers_.find(peerId);
            if (it == peers_.end() || it->second.refused) return;
            HostHandle(peerId, it->second, m);
        } else {
            ClientHandle(m);
        }
        if (!life->alive || !transport_) return;
    }
}

// Works in two stages: until the peer is accepted only a hello is taken, and it leads to either
// RefusePeer or AcceptClient. After that a client may send server calls and transform states;
// everything else is counted and dropped.
void NetworkManager::HostHandle(PeerId peerId, Peer& peer, const NetMessage& m) {
    if (!peer.accepted) {
        auto* hello = std::get_if<HelloMsg>(&m);
        if (!hello) {
            ++stats_.messagesDropped;
            RefusePeer(peerId, peer, "it sent a game message before saying hello");
            return;
        }
        uint64_t ours = device().GetModule<NetModule>()->TableChecksum();
        // The protocol is compared first, so when both differ the reason given names the protocol.
        if (hello->protocol != kNetProtocolVersion)
            RefusePeer(
                peerId, peer,
                Str("it speaks network protocol ", hello->protocol, ", this host ", kNetProtocolVersion));
        else if (hello->checksum != ours)
            RefusePeer(peerId, peer,
                       Str("its remote-call tables differ from this host's (checksum ", std::hex,
                           hello->checksum, " against ", ours, "); the two builds cannot play together"));
        else
            AcceptClient(peerId, peer);
        return;
    }
    // The sender's id comes from the host's own peer entry, not from the message, and the
    // ownership checks further on depend on that.
    if (auto* call = std::get_if<CallMsg>(&m); call && call->toServer) return Dispatch(*call, peer.clientId);
    if (auto* t = std::get_if<TransformStateMsg>(&m)) return ApplyTransform(*t, peer.clientId);
    ++stats_.messagesDropped;
    LogError(Str("dropped a message from client ", peer.clientId, " that clients may not send"));
}

void NetworkManager::RefusePeer(PeerId peerId, Peer& peer, const std::string& reason) {
    LogError("refused a joining device: " + reason);
    Queue(peer, RefuseMsg{reason});
    // The reason is sent now instead of at the next flush, because the disconnect follows
    // directly.
    for (auto& packet : peer.batch.Take())
        transport_->Send(peerId, packet);
    // Set before the disconnect, so OnData ignores whatever else the same packet holds.
    peer.refused = true;
    transport_->Disconnect(peerId);
}

void NetworkManager::AcceptClient(PeerId peerId, Peer& peer) {
    (void)peerId;
    // The counter only goes up during a session, so the id of a client that left is not given out
    // again.
    uint64_t id = nextClientId_++;
    peer.clientId = id;
    peer.accepted = true;
    clients_[id] = NetworkClient{id, {}};
    // The welcome must be queued ahead of the snapshot, as a client drops game messages that come
    // before it. The callback comes last, so messages a listener broadcasts follow the snapshot.
    Queue(peer, WelcomeMsg{id});
    SendSnapshot(peer);
    device().GetLog().Info(Str("client ", id, " joined the network game"));
    OnClientConnected.Invoke(id);
}

void NetworkManager::ClientLeft(uint64_t clientId) {
    device().GetLog().Info(Str("client ", clientId, " left the network game"));
    // Despawning changes spawned_, so the owned objects are listed first and each is tested again
    // before use.
    std::vector<Ref<NetworkObject>> owned;
    for (auto& [id, o] : spawned_)
        if (o->owner_ == clientId) owned.emplace_back(o);
    for (auto& ref : owned) {
        NetworkObject* o = ref.Get();
        if (!o || !o->IsSpawned()) continue;
        // An object that asks to outlive its owner passes to the host, id 0. A player object is
        // despawned even if it asks.
        if (o->DontDestroyWithOwner && !o->isPlayerObject_)
            ChangeOwnership(*o, 0);
        else
            DespawnObject(*o, true);
    }
    // The entry goes only after the objects are dealt with, and before listeners hear of the
    // departure.
    clients_.erase(clientId);
    OnClientDisconnected.Invoke(clientId);
}

void NetworkManager::HostLost() {
    device().GetLog().Info("the connection to the host ended");
    TearDown(true);
}

void NetworkManager::ClientHandle(const NetMessage& m) {
    if (auto* w = std::get_if<WelcomeMsg>(&m)) {
        // A non-zero local id means the welcome already came; an id of 0 would be the host's own.
        if (localClientId_ != 0 || w->clientId == 0) {
            LogError("dropped a second or invalid welcome from the host");
            return;
        }
        localClientId_ = w->clientId;
        // A client lists just the host and itself; other clients are not added here.
        clients_.clear();
        clients_[0] = NetworkClient{0, {}};
        clients_[localClientId_] = NetworkClient{localClientId_, {}};
        device().GetLog().Info(Str("joined the network game as client ", localClientId_));
        return;
    }
    if (auto* r = std::get_if<RefuseMsg>(&m)) {
        LogError("the host refused to let this device join: " + r->reason);
        // The join never completed, so no disconnected callback is asked for.
        TearDown(false);
        return;
    }
    // Everything below needs a finished welcome; only the welcome and the refusal are handled
    // above.
    if (localClientId_ == 0) {
        ++stats_.messagesDropped;
        LogError("dropped a message from the host that came before its welcome");
        return;
    }
    if (auto* s = std::get_if<SceneLoadMsg>(&m)) {
        if (!device().Content().FindScene(s->scene)) {
            LogError("the host asked for a scene this build does not have: \"" + s->scene + "\"");
            return;
        }
        // Loaded at once because spawn messages behind this one can refer to the new scene's
        // objects by index.
        device().LoadSceneNow(s->scene);
        return;
    }
    if (auto* s = std::get_if<SpawnMsg>(&m)) return ClientSpawn(*s);
    if (auto* d = std::get_if<DespawnMsg>(&m)) return ClientDespawn(d->objectId, d->destroy);
    if (std::get_if<SyncDoneMsg>(&m)) {
        // Scene objects the host no longer has were despawned there before this device came.
        for (auto& ref : sceneObjects_)
            if (NetworkObject* o = ref.Get(); o && !o->IsSpawned()) device().Destroy(&o->gameObject());
        // Only the first SyncDoneMsg of a session announces the connection; a later one still
        // clears leftover scene objects.
        if (!synced_) {
            synced_ = true;
            OnClientConnected.Invoke(localClientId_);
        }
        return;
    }
    if (auto* c = std::get_if<CallMsg>(&m)) return Dispatch(*c, 0);
    if (auto* v = std::get_if<VarUpdateMsg>(&m)) {
        NetworkObject* o = FindSpawnedObject(v->objectId);
        NetworkedComponent* c =
            o && v->component < o->behaviours_.size() ? o->behaviours_[v->component].Get() : nullptr;
        if (!c || v->var >= c->vars_.size()) {
            ++stats_.messagesDropped;
            LogError(Str("dropped a variable update for unknown object ", v->objectId, " component ",
                         v->component, " variable ", v->var));
            return;
        }
        // The value is read twice. The first pass changes nothing and also rejects leftover bytes,
        // so a malformed value never reaches the variable; the second starts again from the
        // beginning and applies it.
        WireReader check(v->value);
        if (!c->vars_[v->var]->ReadValue(check, ReplicatedBase::ReadMode::Check) || !check.AtEnd()) {
            ++stats_.messagesDropped;
            LogError(Str("dropped a malformed update of \"", c->vars_[v->var]->Name(), "\""));
            return;
        }
        WireReader r(v->value);
        c->vars_[v->var]->ReadValue(r, ReplicatedBase::ReadMode::ApplyAndNotify);
        return;
    }
    if (auto* ow = std::get_if<OwnershipMsg>(&m)) {
        if (NetworkObject* o = FindSpawnedObject(ow->objectId))
            o->owner_ = ow->ownerClientId;
        else
            LogError(Str("dropped an ownership change of unknown object ", ow->objectId));
        return;
    }
    if (auto* p = std::get_if<ParentMsg>(&m)) return ClientParent(*p);
    if (auto* t = std::get_if<TransformStateMsg>(&m)) return ApplyTransform(*t, 0);
    ++stats_.messagesDropped;
    LogError("dropped a message the host may not send");
}

// Serves both directions: the host passes the calling client's id, a client passes 0 for the host.
// The target is found step by step, object, component, then table entry, and a miss at any step
// drops the call with a log line.
void NetworkManager::Dispatch(const CallMsg& m, uint64_t sender) {
    const char* kind = m.toServer ? "server call" : "client call";
    // Slot 3 is logged as "#3"; with slot 0 the wire id is shown, such as 0x7e1a0b01.
    auto named = [&](uint32_t wireId) { return m.slot ? Str("#", m.slot) : Hex(wireId); };
    NetworkObject* o = FindSpawnedObject(m.objectId);
    if (!o) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a ", kind, " ", named(m.wireId), " from ", Who(sender), ": unknown object id ",
                     m.objectId));
        return;
    }
    // The index must match the sender's numbering, which is taken from the component's netIndex_.
    NetworkedComponent* c = m.component < o->behaviours_.size() ? o->behaviours_[m.component].Get() : nullptr;
    if (!c) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a ", kind, " ", named(m.wireId), " from ", Who(sender), ": ", o->gameObject().Name(),
                     " has no networked component #", m.component));
        return;
    }
    // Slots count from 1, which leaves 0 free to mean that the wire id decides.
    const RpcEntry* e = m.slot ? c->RpcAtSlot(m.slot) : c->FindRpc(m.wireId);
    RpcDirection expected = isHost_ ? RpcDirection::Server : RpcDirection::Client;
    // One table holds calls of both directions, so a slot or id that exists can still name a call
    // meant for the other side. On the host the entry must be a server call and the message must
    // say toServer; on a client both must be the reverse.
    if (!e || e->direction != expected || m.toServer != (expected == RpcDirection::Server)) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a ", kind, " from ", Who(sender), ": ", c->TypeName(), " has no ", kind,
                     m.slot ? " in slot " : " with wire id ", named(m.wireId)));
        return;
    }
    // Only the host enforces ownership. With owner 2, a call from client 3 is refused here and
    // never invoked.
    if (isHost_ && e->ownerOnly && o->owner_ != sender) {
        ++stats_.messagesDropped;
        LogError(kOwnerOnlyRefusal);
        return;
    }
    // The arguments are still raw bytes at this point; false is treated as arguments that could
    // not be read.
    if (!e->invoke(*c, m.args, sender)) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a malformed ", kind, " ", Hex(e->wireId), " to ", c->TypeName(), " from ",
                     Who(sender)));
    }
}

void NetworkManager::ApplyTransform(const TransformStateMsg& m, uint64_t sender) {
    NetworkObject* o = FindSpawnedObject(m.objectId);
    // Null covers both an unknown object and a known one without a network transform; the checks
    // below tell them apart for lossy states.
    NetworkTransform* nt = o ? o->gameObject().GetComponent<NetworkTransform>() : nullptr;
    if (!o && IsLossy(m)) {
        // A state sent unsequenced may arrive after the (reliable) despawn overtook it: normal play.
        ++stats_.messagesDropped;
        return;
    }
    if (!nt) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a transform from ", Who(sender), " for object ", m.objectId,
                     ", which has no network transform"));
        return;
    }
    // A client may move an object only if its transform is enabled, follows the owner and that
    // client is the owner. An accepted state goes to every other accepted client but not back to
    // the sender, and keeps its lossy or reliable route.
    if (isHost_) {
        if (!nt->Enabled() || nt->authority != NetworkTransform::Authority::Owner || o->owner_ != sender) {
            ++stats_.messagesDropped;
            LogError(Str("dropped a transform of ", o->gameObject().Name(), " from client ", sender,
                         ": it has no authority over it"));
            return;
        }
        // A state overtaken by a newer one is passed on to nobody.
        if (nt->ApplyRemote(m)) Broadcast(m, sender, IsLossy(m));
        return;
    }
    // After an ownership change a few states from the old authority can still arrive.
    if (nt->Enabled() && !nt->IsAuthority()) nt->ApplyRemote(m);
}

} // namespace bramble
