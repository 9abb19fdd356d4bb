#pragma once
#include "engine/net/relaywire/ForwardDatagram.h"
#include "engine/net/relaywire/RelayFrame.h"
#include "engine/net/relaywire/ReplayWindow.h"
#include "relay/ConnectCookies.h"
#include "relay/ForwardSocket.h"
#include "relay/JoinAttemptLimiter.h"
#include "relay/LogThrottle.h"
#include "relay/NetAddress.h"
#include "relay/RegistryWorker.h"
#include "relay/RelayRegistry.h"
#include "relay/TokenBucket.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;
typedef struct _ENetEvent ENetEvent;

namespace bramble {

class Log;

struct RelayServerOptions {
    std::string bindAddress = "127.0.0.1";
    // An IPv6 address on which the relay also takes forwarded datagrams, on the forwarding port
    // (its connections stay IPv4); empty: IPv4 only.
    std::string bindAddress6;
    uint16_t port = 0;         // 0: any free port
    size_t maxPeers = 1024;    // ENet connections in all
    size_t maxAllocations = 0; // 0: maxPeers / 2
    int maxConnectionsPerAllocation = 4;
    // What one address, and one network (/24 or /64), may hold at a time.
    int maxConnectionsPerAddress = 16;
    int maxConnectionsPerPrefix = 64;
    int maxAllocationsPerAddress = 8;
    int maxAllocationsPerPrefix = 32;
    uint64_t unusedAllocationMs = 60'000; // an allocation no host attached to
    uint64_t visitorTokenMs = 30'000;     // from join to bind
    uint64_t unboundPeerMs = 15'000;      // a connection that never binds is closed
    uint64_t halfOpenMs = 5'000;          // a connection whose handshake never completes is dropped
    // A host or visitor whose connection timed out keeps its place this long, to bind again.
    uint64_t reconnectWindowMs = kRelayReconnectWindowMs;
    // Cookie answers per second, per /24 and overall: a flood of requests (from spoofed sources
    // too) costs the relay one read each instead of a read and a send.
    double cookiesPerSecondPerPrefix = 200, cookieBurstPerPrefix = 100;
    double cookiesPerSecond = 20'000, cookieBurst = 5'000;
    // Per visitor, on the control path and the forwarded path together; a visitor's datagrams
    // include its acknowledgements, hence twice the messages a game sends.
    double visitorMessagesPerSecond = 240;
    double visitorBurst = 480;
    JoinLimits joinLimits;
    size_t maxBufferedBytes = 256 * 1024; // per peer, each way
    // Under steady traffic a wake per datagram costs more than forwarding it. Above 0, a wake that
    // forwarded something is followed by this long a pause, and what came meanwhile goes in one
    // batch: less CPU per datagram, at up to this much delay on each hop. 0: every datagram at once.
    uint32_t gatherUs = 0;
    // Above 0, a sleeping relay that forwarded something keeps reading without sleeping for this
    // long: an answer that comes back within it is not held up by a wake. Costs up to this much
    // CPU after each burst of traffic. 0: back to the wait at once. Not used with gatherUs.
    uint32_t spinUs = 0;
    // Shared join codes and failed-join counts (a fleet); none: this relay's own.
    std::shared_ptr<RelayRegistry> registry;
    // "host:port" at which visitors reach this relay, handed out in redirects (default: bind:port).
    std::string advertise;
    std::function<uint64_t()> nowMs;     // tests move time; default: a steady clock
    std::function<std::string()> codes;  // tests choose the codes tried; default: random
};

// Allocations, join codes and forwarding between a host and its visitors. The payloads it forwards
// are end-to-end encrypted; it only checks who may send to whom, how much and how fast. A peer
// gets no state until it has answered the cookie sent to its address. Runs on the thread that
// calls Step.
class RelayServer {
public:
    struct Stats {
        uint64_t forwarded = 0, forwardedBytes = 0, throttled = 0, overBuffer = 0, malformed = 0;
        uint64_t failedJoins = 0, refusedForLimit = 0, allocationsCreated = 0, allocationsClosed = 0;
        uint64_t cookiesSent = 0, badCookies = 0, refusedForCap = 0, halfOpenDropped = 0;
        uint64_t socketErrors = 0, redirects = 0, registryRefusals = 0, cookiesThrottled = 0;
        uint64_t spoofed = 0, replayed = 0, sendFailures = 0;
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
    // Where the ends send the datagrams the relay forwards (handed out at bind).
    uint16_t ForwardPort() const { return forward_.Port(); }
    // Waits up to timeoutMs for traffic, handles what arrived and sends what is due.
    void Step(uint32_t timeoutMs = 0);

    size_t AllocationCount() const { return allocations_.size(); }
    size_t SessionCount() const;
    // Allocations whose host is away inside its reconnect window, and visitors away in all.
    size_t HostsAway() const;
    size_t VisitorsAway() const;
    // ENet slots in use, whatever their state.
    size_t PeerSlotsInUse() const;
    const Stats& GetStats() const { return stats_; }
    uint64_t SuppressedLogLines() const { return throttle_.TotalSuppressed(); }
    void SetForwardTap(ForwardTap tap) { tap_ = std::move(tap); }
    const std::string& Advertised() const { return self_; }
    // Registry calls waiting or running on the worker (always 0 without a fleet).
    size_t RegistryBusy() const { return worker_ ? worker_->Busy() : 0; }

private:
    enum class Role { None, Host, Visitor, Closing };
    struct PeerState {
        Role role = Role::None;
        bool connected = false;
        uint64_t allocationId = 0;
        uint32_t connectionId = 0;
        uint64_t connectedAtMs = 0;
        uint64_t incarnation = 0; // tells this connection from a later one in the same slot
        uint64_t halfOpenSinceMs = 0;
        int requests = 0;
        int strikes = 0;
        size_t bufferedOut = 0;
        TokenBucket bucket;
        ForwardKey forwardKey{};
        ReplayWindow forwardCounters;
        // Where its forwarded datagrams come from (learnt from the first genuine one: a NAT may
        // map them to another port than its connection, or they may come over IPv6); until then,
        // its connection's address.
        DatagramAddress dataAddress{};
    };
    struct PendingVisitor {
        RelayToken token{};
        uint64_t expiresMs = 0;
    };
    // A visitor whose connection timed out, waiting to bind again with its token.
    struct AwayVisitor {
        RelayToken token{};
        uint64_t sinceMs = 0;
    };
    struct Allocation {
        uint64_t id = 0;
        std::string code;
        RelayToken hostToken{};
        int maxConnections = 0;
        ENetPeer* host = nullptr;
        NetAddress owner;
        uint64_t createdMs = 0;
        uint64_t keptMs = 0; // when the registry last confirmed the code
        bool keepFailed = false;
        uint32_t nextConnectionId = 1;
        std::vector<PendingVisitor> pending;
        std::map<uint32_t, ENetPeer*> visitors;
        // Reconnect window: the bound visitors' tokens, those away, and whether a host ever bound
        // (and since when it is away).
        std::map<uint32_t, RelayToken> visitorTokens;
        std::map<uint32_t, AwayVisitor> away;
        std::vector<uint32_t> leftWhileHostAway;
        bool hostBound = false;
        uint64_t hostAwaySinceMs = 0;
    };

    static int InterceptThunk(ENetHost* host, ENetEvent* event);
    int Intercept();
    void HandleForward(ForwardSocket& in, size_t index);
    // How many datagrams it forwarded.
    size_t DrainForwarded();
    // Waits up to timeoutMs for either socket, forwards what came unless the caller reads the
    // forwarding socket itself (forwardTaken); true when the control socket has traffic.
    bool WaitForSockets(int timeoutMs, bool forwardTaken);
    void ServiceControl();
    void Bound(ENetPeer* peer, RelayRole role, uint32_t connectionId, int maxConnections);
    bool OverConnectionCap(uint32_t host) const;
    void CountConnection(uint32_t host, int delta);
    void RecountConnections();
    uint64_t Now() const;
    PeerState& State(ENetPeer* peer);
    std::string Address(ENetPeer* peer) const;
    template <class F> void Warn(RelayLogKind kind, F&& text);
    template <class F> void Note(RelayLogKind kind, F&& text);
    void SendRaw(const std::vector<uint8_t>& bytes);
    void DiscardOversized();
    void Reply(ENetPeer* peer, const std::vector<uint8_t>& frame);
    void Strike(ENetPeer* peer, const std::string& why);
    void OnConnect(ENetPeer* peer);
    void OnReceive(ENetPeer* peer, ENetPacket* packet);
    void OnDisconnect(ENetPeer* peer, uint32_t data);
    void HostAway(Allocation& a);
    void BindHostAgain(ENetPeer* peer, Allocation& a);
    bool BindVisitorAgain(ENetPeer* peer, Allocation& a, const RelayToken& token);
    void Replaced(ENetPeer* old);
    void ExpireAway(uint64_t now);
    void HandleCreate(ENetPeer* peer, const RelayFrame& f);
    void HandleJoin(ENetPeer* peer, const RelayFrame& f);
    void HandleBind(ENetPeer* peer, const RelayFrame& f);
    void FinishCreate(ENetPeer* peer, uint8_t maxConnections, uint64_t id, RelayRegistry::Claim claim,
                      const std::string& code);
    void FinishJoin(ENetPeer* peer, const std::string& code, JoinVerdict verdict,
                    const std::optional<std::optional<CodeHolder>>& found);
    void FinishBind(ENetPeer* peer, uint64_t allocationId, const RelayToken& token, JoinVerdict verdict);
    // The answer to a registry call for peer, run only if it is still the connection that asked.
    template <class F> RegistryWorker::Done ForPeer(ENetPeer* peer, uint64_t incarnation, F&& then);
    void RecordFailedJoin(const NetAddress& address);
    void ReleaseCode(const std::string& code, uint64_t allocationId);
    void HandleKick(ENetPeer* peer, const RelayFrame& f);
    bool Forward(ENetPacket* packet, ENetPeer* to, uint32_t connectionId);
    void RefuseJoin(ENetPeer* peer, RelayFrameType request, RelayRefusal reason);
    void RefuseUnavailable(ENetPeer* peer, RelayFrameType request);
    void CloseAllocation(uint64_t id, const char* why);
    void CountAllocation(const NetAddress& owner, int delta);
    void KeepCodes(uint64_t now);
    void KeptCodes(uint64_t now, const std::vector<std::pair<uint64_t, bool>>& kept);
    void DropHalfOpen(uint64_t now);
    void Maintain();
    std::string NewCode();

    Log& log_;
    RelayServerOptions options_;
    ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    ForwardSocket forward_;
    ForwardSocket forward6_; // open only with bindAddress6
    int epoll_ = -1; // both sockets, waited on in Step
    bool gathering_ = false; // the last wake forwarded something: pause before the next read
    uint64_t lastForwardUs_ = 0; // steady clock: when a read last forwarded something
    bool flushDue_ = false; // something was queued on a connection since the last flush
    uint64_t lastControlCheckUs_ = 0;
    uint64_t lastServiceUs_ = 0; // steady clock, whatever the tests' clock says
    std::string self_;
    std::vector<PeerState> peers_;
    std::unordered_map<uint64_t, Allocation> allocations_;
    std::unordered_map<std::string, uint64_t> codes_;
    std::unordered_map<std::string, int> allocationsByOwner_; // address and prefix keys
    // ENet slots held per IPv4 address and /24, so that judging a datagram never walks the table.
    std::unordered_map<uint32_t, int> connectionsByAddress_, connectionsByPrefix_;
    std::shared_ptr<RelayRegistry> registry_;
    JoinAttemptLimiter limiter_;
    ConnectCookies cookies_;
    TokenBucket cookieBudget_;
    // Buckets for /24s by a salted hash: fixed memory whatever the sources.
    std::vector<TokenBucket> cookieBuckets_;
    uint32_t cookieSalt_ = 0;
    LogThrottle throttle_;
    Stats stats_;
    ForwardTap tap_;
    uint64_t lastMaintainMs_ = 0;
    uint64_t registryGeneration_ = 0; // read and written by registry jobs only
    uint64_t nextIncarnation_ = 0;
    bool keeping_ = false; // a KeepCodes job is out
    // Declared last: destroyed first, so no job outlives what it uses.
    std::unique_ptr<RegistryWorker> worker_;
};

} // namespace bramble
