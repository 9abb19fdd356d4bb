/*
 * Forwards transport calls to the shared hub under the endpoint id received at construction. A
 * successful StartHost or StartClient sets started_, and until then sends and disconnects do
 * nothing. Shutdown closes the endpoint but keeps it registered; the destructor unregisters it.
 */
#include "engine/net/InMemoryTransport.h"
#include "engine/net/InMemoryHub.h"

namespace bramble {

InMemoryTransport::InMemoryTransport(InMemoryHub& hub) : hub_(hub), endpoint_(hub.Register(this)) {}

InMemoryTransport::~InMemoryTransport() {
    hub_.Unregister(endpoint_);
}

bool InMemoryTransport::StartHost(std::string& error) {
    if (started_) {
        error = "already started";
        return false;
    }
    if (!hub_.Listen(endpoint_, error)) return false;
    host_ = started_ = true;
    return true;
}

bool InMemoryTransport::StartClient(std::string& error) {
    if (started_) {
        error = "already started";
        return false;
    }
    // A failed connect leaves started_ unset, so the start can be tried again.
    if (!hub_.Connect(endpoint_, error)) return false;
    started_ = true;
    return true;
}

void InMemoryTransport::Send(PeerId peer, std::span<const uint8_t> data) {
    if (started_) hub_.Send(endpoint_, peer, data);
}

void InMemoryTransport::SendUnsequenced(PeerId peer, std::span<const uint8_t> data) {
    if (started_) hub_.Send(endpoint_, peer, data, true);
}

void InMemoryTransport::Disconnect(PeerId peer) {
    if (started_) hub_.Disconnect(endpoint_, peer);
}

// Not gated by started_: the hub counts each call as one frame of this endpoint, and due times are
// measured in that count.
void InMemoryTransport::Poll(std::vector<TransportEvent>& out) {
    hub_.Poll(endpoint_, out);
}

void InMemoryTransport::Shutdown() {
    if (!started_) return;
    hub_.Close(endpoint_);
    started_ = false;
}

size_t InMemoryTransport::MaxMessageSize() const {
    return hub_.options_.maxMessageSize;
}

} // namespace bramble
