#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bramble {

// A connection-level peer id. On a host, each connected client has one; on a client the host is
// peer 0.
using PeerId = uint32_t;
inline constexpr PeerId kHostPeer = 0;

struct TransportEvent {
    enum class Kind { Connected, Disconnected, Data };
    Kind kind = Kind::Data;
    PeerId peer = 0;
    std::vector<uint8_t> data; // Data only
};

// Moves datagrams between a host and its clients: ENet through the relay for real play, an
// in-memory pair for deterministic tests. Send is reliable and ordered; SendUnsequenced carries
// state that a newer datagram supersedes, and may be lost or overtaken.
class Transport {
public:
    virtual ~Transport() = default;
    // Starts listening as the host; false with a reason on failure.
    virtual bool StartHost(std::string& error) = 0;
    // Starts connecting to the host; the Connected event for peer kHostPeer follows on success.
    virtual bool StartClient(std::string& error) = 0;
    virtual void Send(PeerId peer, std::span<const uint8_t> data) = 0;
    // A transport without a lossy channel sends it reliably.
    virtual void SendUnsequenced(PeerId peer, std::span<const uint8_t> data) { Send(peer, data); }
    // Disconnects one client (host side).
    virtual void Disconnect(PeerId peer) = 0;
    // Appends what arrived since the last call.
    virtual void Poll(std::vector<TransportEvent>& out) = 0;
    virtual void Shutdown() = 0;
    virtual bool IsHost() const = 0;
    // The link to the other end is interrupted and being restored; sends wait meanwhile.
    virtual bool Reconnecting() const { return false; }
    // Largest message Send accepts.
    virtual size_t MaxMessageSize() const { return 64 * 1024; }
};

} // namespace bramble
