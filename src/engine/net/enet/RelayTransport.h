#pragma once
#include "engine/net/Transport.h"
#include "engine/net/enet/OnlineError.h"
#include "engine/net/enet/RelayEndpoint.h"
#include "engine/net/enet/RelayLink.h"
#include "engine/net/enet/SecureSession.h"
#include "engine/net/relaywire/ForwardDatagram.h"
#include "engine/net/relaywire/RelayFrame.h"
#include "engine/net/relaywire/ReliableChannel.h"
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace bramble {

class DeviceIdentity;
class Log;

// What a transport needs to reach its allocation on the relay.
struct RelayTransportConfig {
    RelayEndpoint relay;
    uint64_t allocationId = 0;
    RelayToken token{};
    bool host = false;
    std::chrono::milliseconds connectTimeout{5000};
    // A link to the relay that drops is connected and bound again for this long before the game
    // ends; a peer that acknowledges nothing for this long is lost.
    std::chrono::milliseconds reconnectWindow{kRelayReconnectWindowMs};
    // Called at the start of every Poll and after every Send: steps a relay that runs in this
    // process, so its forwarding never waits for the next frame.
    std::function<void()> pump;
};

// A Transport through the relay. The host sees each visitor as a peer numbered by the relay (never
// 0); a visitor sees the host as kHostPeer. Everything between the two is end-to-end encrypted; a
// visitor's Connected (on both sides) means its key exchange with the host completed. A visitor
// whose relay link fails or whose host leaves gets Disconnected for kHostPeer; LastError() says why.
// The key exchange and the relay's control messages go over the link's connection; after it, the
// messages travel as forwarded datagrams, made reliable and ordered by a ReliableChannel per pair.
// A link that drops once the game runs is made again and bound under the same allocation within
// the reconnect window; the sessions and channels live on, so what was sent meanwhile arrives.
class RelayTransport : public Transport {
public:
    enum class State { Idle, Connecting, Binding, Handshaking, Ready, Failed, Closed };
    struct Stats {
        uint64_t sent = 0, sentUnsequenced = 0, received = 0, malformed = 0, replayed = 0, forged = 0, refusedSends = 0, lost = 0;
    };

    RelayTransport(Log& log, std::shared_ptr<const DeviceIdentity> identity, RelayTransportConfig config);
    ~RelayTransport() override;

    bool StartHost(std::string& error) override;
    bool StartClient(std::string& error) override;
    void Send(PeerId peer, std::span<const uint8_t> data) override;
    // On the channel's unreliable lane; a message too large for one datagram goes reliably.
    void SendUnsequenced(PeerId peer, std::span<const uint8_t> data) override;
    // The visitor's Disconnected event comes with the next Poll.
    void Disconnect(PeerId peer) override;
    void Poll(std::vector<TransportEvent>& out) override;
    void Shutdown() override;
    bool IsHost() const override { return config_.host; }
    size_t MaxMessageSize() const override { return kRelayMaxMessage; }
    // This end's link is being made again, or (visitor) the relay says the host's is.
    bool Reconnecting() const override;
    // Drops everything this end sends and receives for the given time (tests, and the game's
    // option to try the reconnect window).
    void CutLinkFor(std::chrono::milliseconds duration) { link_.CutFor(duration); }

    State GetState() const { return state_; }
    OnlineError LastError() const { return lastError_; }
    const Stats& GetStats() const { return stats_; }
    // The device identity of a peer whose key exchange completed (empty otherwise).
    std::optional<std::array<uint8_t, 32>> PeerIdentity(PeerId peer) const;

private:
    using Clock = std::chrono::steady_clock;
    struct Visitor {
        std::unique_ptr<SecureSession> session;
        bool connected = false;
        Clock::time_point joinedAt{};
        std::unique_ptr<ReliableChannel> channel;
    };

    bool Start(bool asHost, std::string& error);
    void HandleFrame(const std::vector<uint8_t>& bytes, std::vector<TransportEvent>& out);
    void HandleHostData(uint32_t from, std::span<const uint8_t> payload, std::vector<TransportEvent>& out);
    void HandleVisitorData(std::span<const uint8_t> payload, std::vector<TransportEvent>& out);
    void HandleDatagram(std::span<const uint8_t> bytes, std::vector<TransportEvent>& out);
    void Deliver(PeerId from, SecureSession& session, ReliableChannel& channel, std::span<const uint8_t> sealed,
                 std::vector<TransportEvent>& out);
    void FlushPeer(PeerId peer, SecureSession& session, ReliableChannel& channel);
    void FlushAll(std::vector<TransportEvent>& out);
    static uint64_t NowMs();
    void CountDrop(SecureSession::OpenResult r, PeerId peer);
    void Fail(OnlineError error, std::vector<TransportEvent>& out);
    void Pump();
    void DropSilentVisitors();
    void LinkDropped(OnlineError otherwise, bool onPurpose, std::vector<TransportEvent>& out);
    void Reconnect();
    void Resumed(const RelayFrame& f, std::vector<TransportEvent>& out);
    ReliableChannel::Options ChannelOptions() const;
    // The session and channel of a connected peer, or false (counted and logged) when there is none.
    bool Reachable(PeerId peer, SecureSession*& session, ReliableChannel*& channel);

    Log& log_;
    std::shared_ptr<const DeviceIdentity> identity_;
    RelayTransportConfig config_;
    RelayLink link_;
    State state_ = State::Idle;
    OnlineError lastError_ = OnlineError::None;
    Clock::time_point stateSince_{};
    std::map<PeerId, Visitor> visitors_;         // host side
    std::unique_ptr<SecureSession> hostSession_; // visitor side
    std::unique_ptr<ReliableChannel> hostChannel_;
    uint32_t ownConnection_ = 0; // visitor side: this visitor's number at the relay
    uint16_t forwardSlot_ = 0;
    ForwardKey forwardKey_{};
    uint64_t forwardCounter_ = 0;
    std::vector<RelayLink::Event> linkEvents_;
    std::vector<TransportEvent> pending_;
    std::vector<uint8_t> sealed_, frame_, plain_, datagram_;
    std::vector<std::vector<uint8_t>> delivered_;
    // Visitor side: the host's first datagrams can overtake its hello answer, which takes the
    // connection; they wait here for it instead of being sent again.
    std::vector<std::vector<uint8_t>> early_;
    Stats stats_;
    bool pumping_ = false;
    bool resuming_ = false;        // the link is being made again
    Clock::time_point awaySince_{};
    bool hostAway_ = false;        // visitor side: the relay waits for the host's link
    uint64_t lastHeardMs_ = 0;     // visitor side: the host's last datagram
};

} // namespace bramble
