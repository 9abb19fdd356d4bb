#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/net/NetworkedComponent.h"
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bramble {

class NetworkManager;

// The device's network module: runs the active connection manager at the frame's start
// (receive) and end (send), and keeps the remote-call and replicated-variable tables of every
// networked component type the game registered. Host and visitor compare a checksum of those
// tables when joining, so two builds that would misread each other refuse to play.
class NetModule : public DeviceModule {
public:
    NetModule();
    int Order() const override { return 100; }
    void OnFrameStart(Device&) override;
    void OnFrameEnd(Device&) override;
    void OnSceneLoaded(Device&, const std::string& scene) override;
    void OnShutdown(Device&) override;
    void OnObjectDestroying(Device&, GameObject& object) override;

    NetworkManager* Manager() const { return manager_; }
    void SetManager(NetworkManager* manager) { manager_ = manager; }

    // Whether the running game is played over the network; the game says so when it decides.
    // Until then (and in a game played alone) networked components run as local objects.
    void SetNetworkGame(bool networkGame) { networkGame_ = networkGame; }
    bool NetworkGame() const { return networkGame_; }
    // This device owns the world: it plays alone, or it hosts the network game.
    bool OwnsTheWorld() const;

    // Records the tables of a networked component type (built from a throwaway instance, so the
    // type must be default-constructible and do nothing in its constructor beyond its members).
    // Duplicate wire ids, within the type or against other types, are logged as errors.
    template <class T> void RegisterType() {
        T probe;
        RegisterTable(probe.TypeName(), probe);
    }
    void RegisterTable(const std::string& typeName, const NetworkedComponent& probe);
    bool IsRegistered(const std::string& typeName) const;
    // Logs once about a type that appears on the network without being registered.
    void NoteUnregistered(const std::string& typeName, const NetworkedComponent& instance);
    uint64_t TableChecksum() const { return checksum_; }
    // Errors found in registered tables, for tests and the start-up log.
    const std::vector<std::string>& TableProblems() const { return problems_; }

    // One remote call of a registered type, as its table declares it.
    struct RegisteredCall {
        std::string typeName;
        std::string name;
        uint32_t wireId = 0;
        RpcDirection direction = RpcDirection::Server;
        bool ownerOnly = false;
    };
    // Every remote call of every registered type, in registration order.
    const std::vector<RegisteredCall>& Calls() const { return calls_; }

private:
    struct TypeTable {
        std::string name;
        std::string canonical; // ids, directions, ownership and types, in wire-id order
        std::vector<uint32_t> wireIds;
    };
    void Recompute();

    NetworkManager* manager_ = nullptr;
    bool networkGame_ = false;
    std::vector<TypeTable> types_;
    std::set<std::string> warned_;
    std::vector<std::string> problems_;
    std::vector<RegisteredCall> calls_;
    uint64_t checksum_ = 0;
};

} // namespace bramble
