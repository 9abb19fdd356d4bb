#include "engine/net/enet/RelayLink.h"
#include "engine/net/relaywire/ForwardDatagram.h"
#include "engine/net/relaywire/RelayFrame.h"
#include "engine/net/relaywire/RelayHandshake.h"
#include <enet/enet.h>

namespace bramble {
namespace {

// A lost request or answer is asked again at this pace until the caller's own time limit.
constexpr auto kCookieRetry = std::chrono::milliseconds(200);

} // namespace

RelayLink::~RelayLink() {
    Close();
    if (blackhole_ >= 0) enet_socket_destroy(blackhole_);
}

bool RelayLink::Connect(const RelayEndpoint& relay, std::string& error, const std::string& localAddress) {
    Close();
    if (enet_initialize() != 0) {
        error = "network library failed to start";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, relay.host.c_str()) != 0) {
        error = "cannot resolve relay address " + relay.host;
        return false;
    }
    address.port = relay.port;
    ENetAddress local{};
    if (!localAddress.empty() && enet_address_set_host_ip(&local, localAddress.c_str()) != 0) {
        error = "bad local address " + localAddress;
        return false;
    }
    host_ = enet_host_create(localAddress.empty() ? nullptr : &local, 1, 1, 0, 0);
    if (!host_) {
        error = "cannot open a network socket";
        return false;
    }
    host_->maximumPacketSize = kRelayMaxFrameSize;
    host_->maximumWaitingData = 256 * 1024;
    // The host's world reaches a late joiner as a burst of forwarded datagrams; a deeper queue
    // keeps a busy frame from dropping them (the system may cap it lower).
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
    // As on the relay: the compressor's context is unused while no compressor is set.
    host_->compressor.context = this;
    host_->intercept = &RelayLink::InterceptThunk;
    relayHost_ = address.host;
    relayPort_ = address.port;
    lastHeard_ = Clock::now();
    AskForCookie();
    return true;
}

void RelayLink::AskForCookie() {
    askedAt_ = Clock::now();
    if (Cut()) return;
    const auto request = EncodeCookieRequest(kRelayProtocolMagic);
    ENetAddress to{relayHost_, relayPort_};
    ENetBuffer buffer{const_cast<uint8_t*>(request.data()), request.size()};
    enet_socket_send(host_->socket, &to, &buffer, 1);
}

// Until the cookie arrives nothing else uses the socket, so it is read here directly.
void RelayLink::ServiceHandshake(std::vector<Event>& out) {
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i) {
        ENetAddress from{};
        ENetBuffer buffer{bytes, sizeof bytes};
        int n = enet_socket_receive(host_->socket, &from, &buffer, 1);
        if (n == 0) break;
        if (Cut()) continue;
        if (n < 0 || from.host != relayHost_ || from.port != relayPort_) continue;
        auto d = DecodeHandshake({bytes, size_t(n)});
        if (!d) continue;
        if (d->kind == HandshakeKind::Busy) {
            Close();
            out.push_back({Event::Kind::Busy, {}});
            return;
        }
        if (d->kind != HandshakeKind::Cookie) continue;
        ENetAddress address{relayHost_, relayPort_};
        peer_ = enet_host_connect(host_, &address, 1, d->cookie);
        if (!peer_) {
            Close();
            out.push_back({Event::Kind::Disconnected, {}});
            return;
        }
        enet_host_flush(host_);
        return;
    }
    if (Clock::now() - askedAt_ >= kCookieRetry) AskForCookie();
}

// Forwarded datagrams from the relay's address are taken before ENet sees them.
int RelayLink::InterceptThunk(ENetHost* host, ENetEvent*) {
    auto* self = static_cast<RelayLink*>(host->compressor.context);
    if (self && self->Cut()) return 1;
    if (self) self->lastHeard_ = Clock::now();
    const std::span<const uint8_t> bytes(host->receivedData, host->receivedDataLength);
    if (!IsForwardDatagram(bytes)) return 0;
    if (self && self->interceptOut_ && self->forwardPort_ != 0 && host->receivedAddress.host == self->relayHost_ &&
        host->receivedAddress.port == self->forwardPort_)
        self->interceptOut_->push_back({Event::Kind::Datagram, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    return 1;
}

bool RelayLink::SendDatagram(std::span<const uint8_t> datagram) {
    if (!connected_ || !host_ || forwardPort_ == 0) return false;
    if (Cut()) return true; // lost on the way, as far as the sender can tell
    ENetAddress to{relayHost_, forwardPort_};
    ENetBuffer buffer{const_cast<uint8_t*>(datagram.data()), datagram.size()};
    return enet_socket_send(host_->socket, &to, &buffer, 1) >= 0;
}

void RelayLink::CutFor(std::chrono::milliseconds duration) {
    if (blackhole_ < 0) {
        blackhole_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress any{};
        enet_address_set_host_ip(&any, "127.0.0.1");
        ENetAddress bound{};
        if (blackhole_ < 0 || enet_socket_bind(blackhole_, &any) != 0 || enet_socket_get_address(blackhole_, &bound) != 0)
            return; // no cut without somewhere to send to
        blackholePort_ = bound.port;
    }
    cutUntil_ = Clock::now() + duration;
}

// The connection sends to the black hole while the cut lasts, and to the relay again after it.
void RelayLink::FollowCut() {
    if (!peer_) return;
    const bool cut = Cut();
    if (cut == redirected_) return;
    redirected_ = cut;
    ENetAddress to{relayHost_, relayPort_};
    if (cut) {
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = blackholePort_;
    }
    peer_->address = to;
}

void RelayLink::Service(std::vector<Event>& out) {
    if (!host_) return;
    interceptOut_ = &out;
    struct Clear {
        std::vector<Event>*& p;
        ~Clear() { p = nullptr; }
    } clear{interceptOut_};
    if (!peer_) {
        ServiceHandshake(out);
        if (!peer_) return;
    }
    FollowCut();
    ENetEvent ev;
    // Bounded so that a flood from the relay cannot stall the caller's frame.
    for (int i = 0; i < 4096 && host_ && enet_host_service(host_, &ev, 0) > 0; ++i) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            connected_ = true;
            enet_peer_timeout(peer_, 0, 0, kRelayLinkTimeoutMs);
            out.push_back({Event::Kind::Connected, {}});
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            out.push_back({Event::Kind::Frame,
                           std::vector<uint8_t>(ev.packet->data, ev.packet->data + ev.packet->dataLength)});
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            connected_ = false;
            peer_ = nullptr;
            out.push_back({Event::Kind::Disconnected, {}, ev.data == kRelayLeaveOnPurpose});
            enet_host_destroy(host_);
            host_ = nullptr;
            return;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
}

bool RelayLink::Send(std::span<const uint8_t> frame) {
    if (!connected_ || !peer_ || frame.size() > kRelayMaxFrameSize) return false;
    ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return false;
    if (enet_peer_send(peer_, 0, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    FollowCut();
    enet_host_flush(host_);
    return true;
}

void RelayLink::Close() {
    Free(true);
}

void RelayLink::Abandon() {
    Free(false);
}

void RelayLink::Free(bool goodbye) {
    if (!host_) return;
    if (goodbye && peer_ && connected_ && !Cut()) {
        // Queued frames go out before the goodbye; the relay sees the leave at once instead of
        // after a timeout.
        enet_host_flush(host_);
        enet_peer_disconnect_now(peer_, kRelayLeaveOnPurpose);
    }
    enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    connected_ = false;
    forwardPort_ = 0;
    redirected_ = false;
}

} // namespace bramble
