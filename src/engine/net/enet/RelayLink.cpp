#include "engine/net/enet/RelayLink.h"
#include "engine/net/relaywire/RelayFrame.h"
#include <enet/enet.h>

namespace bramble {

RelayLink::~RelayLink() {
    Close();
}

bool RelayLink::Connect(const RelayEndpoint& relay, std::string& error) {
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
    host_ = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!host_) {
        error = "cannot open a network socket";
        return false;
    }
    host_->maximumPacketSize = kRelayMaxFrameSize;
    host_->maximumWaitingData = 256 * 1024;
    peer_ = enet_host_connect(host_, &address, 1, kRelayProtocolMagic);
    if (!peer_) {
        error = "cannot start a connection";
        Close();
        return false;
    }
    enet_host_flush(host_);
    return true;
}

void RelayLink::Service(std::vector<Event>& out) {
    if (!host_) return;
    ENetEvent ev;
    // Bounded so that a flood from the relay cannot stall the caller's frame.
    for (int i = 0; i < 4096 && host_ && enet_host_service(host_, &ev, 0) > 0; ++i) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            connected_ = true;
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
            out.push_back({Event::Kind::Disconnected, {}});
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
    enet_host_flush(host_);
    return true;
}

void RelayLink::Close() {
    if (!host_) return;
    if (peer_ && connected_) {
        // Queued frames go out before the goodbye; the relay sees the leave at once instead of
        // after a timeout.
        enet_host_flush(host_);
        enet_peer_disconnect_now(peer_, 0);
    }
    enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    connected_ = false;
}

} // namespace bramble
