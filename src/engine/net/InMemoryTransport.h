/*
 * Declares a transport that holds no queue of its own and reaches its peers through a hub shared
 * by reference.
 */
#pragma once
#include "engine/net/Transport.h"

namespace bramble {

class InMemoryHub;

// One device's end of an InMemoryHub.
class InMemoryTransport : public Transport {
public:
    InMemoryTransport(InMemoryHub& hub);
    ~InMemoryTransport() override;

    bool StartHost(std::string& error) override;
    bool StartClient(std::string& error) override;
    void Send(PeerId peer, std::span<const uint8_t> data) override;
    void SendUnsequenced(PeerId peer, std::span<const uint8_t> data) override;
    void Disconnect(PeerId peer) override;
    void Poll(std::vector<TransportEvent>& out) override;
    void Shutdown() override;
    bool IsHost() const override { return host_; }
    size_t MaxMessageSize() const override;

private:
    // Must outlive this object, since the destructor still calls Unregister on it.
    InMemoryHub& hub_;
    uint32_t endpoint_;
    bool host_ = false;
    // Set once the hub accepts a start and cleared by Shutdown; a second start in between is
    // refused.
    bool started_ = false;
};

} // namespace bramble
