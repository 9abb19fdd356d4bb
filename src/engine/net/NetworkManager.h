#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/net/NetEvent.h"
#include "engine/net/NetMessage.h"
#include "engine/net/NetworkSceneManager.h"
#include "engine/net/Transport.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class Device;
class NetworkObject;
class NetworkTransform;
class NetworkedComponent;
struct RpcEntry;

// Makes the transport a game session runs on: the in-memory hub in tests, ENet through the
// relay in real play.
using TransportFactory = std::function<std::unique_ptr<Transport>(Device& device, bool asHost)>;

struct NetworkClient {
    uint64_t ClientId = 0;
    Ref<NetworkObject> PlayerObject;
};

// The connection manager: a component on a scene object that runs one network game as host or
// client. The device's NetModule polls it at the start of each frame and sends what the frame
// produced at its end, one batch per peer.
class NetworkManager : public Component {
public:
    // Chooses the transport; set it before StartHost or StartClient.
    TransportFactory transportFactory;

    bool StartHost();
    bool StartClient();
    // Ends the game: clients are dropped (host) or the host is left (client); spawned objects
    // are despawned and those made from templates are destroyed.
    void Shutdown();

    bool IsHost() const { return listening_ && isHost_; }
    bool IsServer() const { return IsHost(); }
    bool IsClient() const { return listening_; }
    bool IsListening() const { return listening_; }
    // The transport's link is interrupted and being restored: the game goes on, messages wait.
    bool Reconnecting() const { return transport_ && transport_->Reconnecting(); }
    // A client that the host has accepted and brought up to date.
    bool IsConnectedClient() const { return listening_ && !isHost_ && synced_; }
    uint64_t LocalClientId() const { return localClientId_; }
    // The host lists every accepted client, itself (0) first; a client lists the host and itself.
    std::vector<uint64_t> ConnectedClientsIds() const;
    const std::map<uint64_t, NetworkClient>& ConnectedClients() const { return clients_; }
    const NetworkClient* FindClient(uint64_t clientId) const;

    NetEvent<uint64_t> OnClientConnected;
    NetEvent<uint64_t> OnClientDisconnected;

    NetworkObject* FindSpawnedObject(uint64_t networkObjectId) const;
    const std::map<uint64_t, NetworkObject*>& SpawnedObjects() const { return spawned_; }
    NetworkSceneManager& SceneManager() { return sceneManager_; }
    Transport* GetTransport() const { return transport_.get(); }

    struct Stats {
        uint64_t bytesSent = 0, bytesReceived = 0, packetsSent = 0, messagesSent = 0, messagesDropped = 0;
        uint64_t callsSent = 0; // remote calls this device put on the wire, once per call
    };
    const Stats& GetStats() const { return stats_; }

    void OnCreate() override;
    void OnDestroy() override;
    BRAMBLE_COMPONENT(NetworkManager)

    // --- called by the net layer ---
    void PollIncoming();
    void FlushOutgoing();
    void HandleSceneLoaded(const std::string& scene);
    bool SpawnObject(NetworkObject& object, uint64_t owner, bool isPlayer, bool destroyWithScene);
    void DespawnObject(NetworkObject& object, bool destroy);
    void ObjectDestroyed(NetworkObject& object);
    // The object is about to be destroyed: its components hear OnNetworkDespawn first.
    void ObjectDestroying(NetworkObject& object);
    void ChangeOwnership(NetworkObject& object, uint64_t clientId);
    bool SetParent(NetworkObject& object, NetworkObject* parent, bool worldPositionStays);
    // The id of the spawned object this one hangs under here; 0 at the root or under anything else.
    uint64_t SpawnedParentId(const NetworkObject& object) const;
    void SendCall(NetworkedComponent& component, const RpcEntry& entry, std::span<const uint8_t> args);
    void SendVariable(NetworkedComponent& component, uint32_t variable);
    void SendTransform(const TransformStateMsg& state);
    static bool IsLossy(const TransformStateMsg& state);
    void LogWarning(const std::string& line) const;
    void LogError(const std::string& line) const;

private:
    friend class NetworkSceneManager;
    struct Peer {
        uint64_t clientId = 0; // 0 while the peer has not said hello
        bool accepted = false;
        bool refused = false;
        NetBatch batch;
        NetBatch lossy; // sent unsequenced: state a newer update supersedes
    };

    bool Start(bool asHost);
    void TearDown(bool notify);
    void Queue(Peer& peer, const NetMessage& m);
    void Broadcast(const NetMessage& m, uint64_t exceptClient = UINT64_MAX, bool lossy = false);
    void SendToHost(const NetMessage& m, bool lossy = false);
    Peer* PeerOfClient(uint64_t clientId);
    void SendPacket(PeerId peer, std::span<const uint8_t> packet, bool lossy);
    void OnData(PeerId peer, std::span<const uint8_t> packet);
    void HostHandle(PeerId peerId, Peer& peer, const NetMessage& m);
    void ClientHandle(const NetMessage& m);
    void AcceptClient(PeerId peerId, Peer& peer);
    void RefusePeer(PeerId peerId, Peer& peer, const std::string& reason);
    void ClientLeft(uint64_t clientId);
    void HostLost();
    void SpawnSceneObjects();
    void CollectSceneObjects();
    void SendSnapshot(Peer& peer);
    void BuildSpawn(NetworkObject& o, std::vector<uint8_t>& state, SpawnMsg& m);
    bool ApplyState(NetworkObject& o, std::span<const uint8_t> state, bool apply, std::string& error);
    void ClientSpawn(const SpawnMsg& m);
    void ClientDespawn(uint64_t id, bool destroy);
    void ClientParent(const ParentMsg& m);
    void Dispatch(const CallMsg& m, uint64_t sender);
    void ApplyTransform(const TransformStateMsg& m, uint64_t sender);
    void DetectReparenting();
    void RunSpawnCallbacks(NetworkObject& o, bool spawn);
    NetParentKind ParentOf(NetworkObject& o, uint64_t& parentId, bool forSnapshot);
    std::string Who(uint64_t clientId) const;

    std::unique_ptr<Transport> transport_;
    bool listening_ = false;
    bool isHost_ = false;
    bool synced_ = false;
    bool sceneChangePending_ = false;
    uint64_t localClientId_ = 0;
    uint64_t nextClientId_ = 1;
    uint64_t nextObjectId_ = 1;
    std::map<uint64_t, NetworkClient> clients_;
    std::map<PeerId, Peer> peers_;
    std::map<uint64_t, NetworkObject*> spawned_;
    std::vector<Ref<NetworkObject>> sceneObjects_; // this scene's placed objects, by scene index - 1
    std::string networkScene_;
    NetworkSceneManager sceneManager_{*this};
    NetBatch toHost_;
    NetBatch toHostLossy_;
    std::vector<uint8_t> scratch_;
    std::vector<TransportEvent> events_;
    Stats stats_;
};

} // namespace bramble
