#pragma once
#include "engine/net/relaywire/RelayFrame.h"
#include "relay/JoinAttemptLimiter.h"
#include "relay/TokenBucket.h"
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;

namespace bramble {

class Log;

struct RelayServerOptions {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;         // 0: any free port
    size_t maxPeers = 1024;    // ENet connections in all
    size_t maxAllocations = 0; // 0: maxPeers / 2
    int maxConnectionsPerAllocation = 4;
    uint64_t unusedAllocationMs = 30 * 60 * 1000; // an allocation no host attached to
    uint64_t visitorTokenMs = 30'000;             // from join to bind
    uint64_t unboundPeerMs = 15'000;              // a connection that never binds is closed
    double visitorMessagesPerSecond = 120;
    double visitorBurst = 240;
    int failedJoinsPerMinute = 5;
    size_t maxBufferedBytes = 256 * 1024; // per peer, each way
    std::function<uint64_t()> nowMs;      // tests move time; default: a steady clock
};

// Allocations, join codes and forwarding between a host and its visitors. The payloads it forwards
// are end-to-end encrypted; it only checks who may send to whom, how much and how fast. Runs on
// the thread that calls Step.
class RelayServer {
public:
    struct Stats {
        uint64_t forwarded = 0, forwardedBytes = 0, throttled = 0, overBuffer = 0, malformed = 0;
        uint64_t failedJoins = 0, refusedForLimit = 0, allocationsCreated = 0, allocationsClosed = 0;
    };
    // Sees (and in tests may change) each forwarded payload before it is sent on.
    using ForwardTap = std::function<void(std::span<uint8_t> payload)>;

    RelayServer(Log& log, RelayServerOptions options);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    bool Start(std::string& error);
    void Stop();
    uint16_t Port() const { return port_; }
    // Waits up to timeoutMs for traffic, handles what arrived and sends what is due.
    void Step(uint32_t timeoutMs = 0);

    size_t AllocationCount() const { return allocations_.size(); }
    size_t SessionCount() const;
    const Stats& GetStats() const { return stats_; }
    void SetForwardTap(ForwardTap tap) { tap_ = std::move(tap); }

private:
    enum class Role { None, Host, Visitor, Closing };
    struct PeerState {
        Role role = Role::None;
        bool connected = false;
        uint64_t allocationId = 0;
        uint32_t connectionId = 0;
        uint64_t connectedAtMs = 0;
        uint64_t lastLogMs = 0;
        int requests = 0;
        int strikes = 0;
        size_t bufferedOut = 0;
        TokenBucket bucket;
    };
    struct PendingVisitor {
        RelayToken token{};
        uint64_t expiresMs = 0;
    };
    struct Allocation {
        uint64_t id = 0;
        std::string code;
        RelayToken hostToken{};
        int maxConnections = 0;
        ENetPeer* host = nullptr;
        uint64_t createdMs = 0;
        uint32_t nextConnectionId = 1;
        std::vector<PendingVisitor> pending;
        std::map<uint32_t, ENetPeer*> visitors;
    };

    uint64_t Now() const;
    PeerState& State(ENetPeer* peer);
    std::string Address(ENetPeer* peer) const;
    bool ShouldLog(PeerState& s);
    void Reply(ENetPeer* peer, const std::vector<uint8_t>& frame);
    void Strike(ENetPeer* peer, const std::string& why);
    void OnConnect(ENetPeer* peer, uint32_t data);
    void OnReceive(ENetPeer* peer, ENetPacket* packet);
    void OnDisconnect(ENetPeer* peer);
    void HandleCreate(ENetPeer* peer, const RelayFrame& f);
    void HandleJoin(ENetPeer* peer, const RelayFrame& f);
    void HandleBind(ENetPeer* peer, const RelayFrame& f);
    void HandleKick(ENetPeer* peer, const RelayFrame& f);
    bool Forward(ENetPacket* packet, ENetPeer* to, uint32_t connectionId);
    void RefuseJoin(ENetPeer* peer, RelayFrameType request, RelayRefusal reason);
    void CloseAllocation(uint64_t id, const char* why);
    void Maintain();
    std::string NewCode();

    Log& log_;
    RelayServerOptions options_;
    ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    std::vector<PeerState> peers_;
    std::unordered_map<uint64_t, Allocation> allocations_;
    std::unordered_map<std::string, uint64_t> codes_;
    JoinAttemptLimiter limiter_;
    Stats stats_;
    ForwardTap tap_;
    uint64_t lastMaintainMs_ = 0;
};

} // namespace bramble
