#pragma once
#include "engine/net/enet/RelayEndpoint.h"
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace bramble {

// One ENet connection from a client to a relay, serviced without blocking. It first fetches the
// relay's cookie for this socket's address (see RelayHandshake.h), then connects with it. The
// same socket sends and receives the datagrams the relay forwards (ForwardDatagram.h), which
// bypass the connection.
class RelayLink {
public:
    struct Event {
        // Busy: the relay holds all the connections this address may have; the link is closed.
        // Datagram: one the relay forwarded from the other end, as it came.
        enum class Kind { Connected, Frame, Disconnected, Busy, Datagram };
        Kind kind = Kind::Frame;
        std::vector<uint8_t> frame;
        bool onPurpose = false; // Disconnected: the relay said goodbye rather than timing out
    };

    RelayLink() = default;
    ~RelayLink();
    RelayLink(const RelayLink&) = delete;
    RelayLink& operator=(const RelayLink&) = delete;

    // Starts connecting; false with a reason when the address is unusable or ENet cannot start.
    // localAddress: the address to send from (default: whatever the system picks).
    bool Connect(const RelayEndpoint& relay, std::string& error, const std::string& localAddress = {});
    // Appends what happened since the last call; never blocks.
    void Service(std::vector<Event>& out);
    // Queues a reliable frame and sends it at once; false when not connected or too large.
    bool Send(std::span<const uint8_t> frame);
    // Sends one datagram to the relay's forwarding port at once, outside the connection; false
    // when not connected or the port is not known yet.
    bool SendDatagram(std::span<const uint8_t> datagram);
    // The relay's forwarding port, as its bind answer says.
    void SetForwardPort(uint16_t port) { forwardPort_ = port; }
    // Says goodbye to the relay (best effort) and frees the connection; the relay ends this
    // end's part in the game at once.
    void Close();
    // Frees a connection that stopped working without a goodbye, so the relay keeps this end's
    // place for its reconnect window.
    void Abandon();
    // Test and diagnostics aid: for the given time everything sent goes nowhere and everything
    // that arrives is thrown away, as when the device loses its network; the connection's own
    // time-outs run meanwhile, as they would.
    void CutFor(std::chrono::milliseconds duration);
    bool Cut() const { return Clock::now() < cutUntil_; }
    // Since the last datagram from the relay (ENet pings it twice a second when nothing else comes).
    std::chrono::milliseconds Quiet() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastHeard_);
    }

    bool Connected() const { return connected_; }
    bool Open() const { return host_ != nullptr; }

private:
    using Clock = std::chrono::steady_clock;
    void AskForCookie();
    void ServiceHandshake(std::vector<Event>& out);
    static int InterceptThunk(ENetHost* host, ENetEvent* event);
    void Free(bool goodbye);
    void FollowCut();

    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    uint32_t relayHost_ = 0; // network order
    uint16_t relayPort_ = 0;
    uint16_t forwardPort_ = 0;
    Clock::time_point askedAt_{};
    bool connected_ = false;
    Clock::time_point cutUntil_{};
    Clock::time_point lastHeard_ = Clock::now();
    // While cut, the connection's datagrams go to a socket of ours that nobody reads.
    int blackhole_ = -1;
    uint16_t blackholePort_ = 0;
    bool redirected_ = false;
    std::vector<Event>* interceptOut_ = nullptr; // while servicing
};

} // namespace bramble
