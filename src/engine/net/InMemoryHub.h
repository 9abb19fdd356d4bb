#pragma once
#include "engine/net/Transport.h"
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>

namespace bramble {

class Device;
class InMemoryTransport;

struct InMemoryNetOptions {
    uint64_t seed = 1;
    // Frames of the receiving device before a packet arrives (0: its next poll).
    int latencyFrames = 0;
    // Up to this many extra frames, drawn per packet from the seeded source. Packets overtake
    // each other in flight, but the link delivers them in order, as a reliable channel does.
    int jitterFrames = 0;
    size_t maxMessageSize = 64 * 1024;
    // The share of unsequenced packets lost on the way, drawn from the seeded source. Those that
    // arrive keep no order, among themselves or with the reliable ones.
    double unsequencedLoss = 0;
};

// Links one host and several clients inside one process, so multi-device tests run the real
// message path deterministically. Sends are reliable and ordered, unsequenced ones may be lost
// (see InMemoryNetOptions); latency and jitter are
// counted in the receiver's polls (one per frame), drawn from a seeded source.
class InMemoryHub {
public:
    explicit InMemoryHub(InMemoryNetOptions options = {});
    ~InMemoryHub();
    InMemoryHub(const InMemoryHub&) = delete;
    InMemoryHub& operator=(const InMemoryHub&) = delete;

    std::unique_ptr<Transport> CreateTransport();
    // For NetworkManager::transportFactory.
    std::function<std::unique_ptr<Transport>(Device&, bool)> Factory();

    uint64_t BytesCarried() const { return bytesCarried_; }
    uint64_t PacketsCarried() const { return packetsCarried_; }
    uint64_t PacketsLost() const { return packetsLost_; }
    InMemoryNetOptions& Options() { return options_; }

private:
    friend class InMemoryTransport;
    struct Pending {
        int64_t dueAt;
        TransportEvent event;
    };
    struct Endpoint {
        InMemoryTransport* transport = nullptr;
        bool host = false;
        int64_t polls = 0;
        std::deque<Pending> inbox;
        std::map<uint32_t, int64_t> lastDue; // per sending endpoint, keeps each link in order
        std::map<PeerId, uint32_t> peers;    // peer id -> endpoint id
    };

    uint32_t Register(InMemoryTransport* t);
    void Unregister(uint32_t endpoint);
    bool Listen(uint32_t endpoint, std::string& error);
    bool Connect(uint32_t endpoint, std::string& error);
    void Send(uint32_t from, PeerId peer, std::span<const uint8_t> data, bool unsequenced = false);
    void Disconnect(uint32_t from, PeerId peer);
    void Close(uint32_t endpoint);
    void Poll(uint32_t endpoint, std::vector<TransportEvent>& out);
    void Deliver(uint32_t from, uint32_t to, TransportEvent event, bool delayed, bool ordered = true);
    PeerId PeerIdOf(uint32_t at, uint32_t other) const;

    InMemoryNetOptions options_;
    std::mt19937_64 random_;
    std::map<uint32_t, Endpoint> endpoints_;
    uint32_t nextEndpoint_ = 1;
    uint32_t hostEndpoint_ = 0;
    PeerId nextPeer_ = 1;
    uint64_t bytesCarried_ = 0;
    uint64_t packetsCarried_ = 0;
    uint64_t packetsLost_ = 0;
};

} // namespace bramble
