/*
 * Carries transport events between endpoints in one process by queueing them in the receiver's
 * inbox. Connect pairs the host and a client by entering each in the other's peer map; Send and
 * Disconnect look the target up there and hand the event to Deliver, which stamps it with a due
 * poll. Poll advances the receiver's own clock and releases what has come due. Clocks, inboxes and
 * the seeded random source are shared state, so the order of calls decides the outcome of a run.
 */
#include "engine/net/InMemoryHub.h"
#include "engine/net/InMemoryTransport.h"
#include <algorithm>

namespace bramble {

InMemoryHub::InMemoryHub(InMemoryNetOptions options) : options_(options), random_(options.seed) {}

InMemoryHub::~InMemoryHub() = default;

std::unique_ptr<Transport> InMemoryHub::CreateTransport() {
    return std::make_unique<InMemoryTransport>(*this);
}

// The returned function captures this, and the transports it makes keep a reference to the hub, so
// the hub must outlive both.
std::function<std::unique_ptr<Transport>(Device&, bool)> InMemoryHub::Factory() {
    return [this](Device&, bool) { return CreateTransport(); };
}

// Ids start at 1, which lets hostEndpoint_ use 0 for no host.
uint32_t InMemoryHub::Register(InMemoryTransport* t) {
    uint32_t id = nextEndpoint_++;
    endpoints_[id].transport = t;
    return id;
}

void InMemoryHub::Unregister(uint32_t endpoint) {
    Close(endpoint);
    endpoints_.erase(endpoint);
}

bool InMemoryHub::Listen(uint32_t endpoint, std::string& error) {
    if (hostEndpoint_ && endpoints_.count(hostEndpoint_)) {
        error = "another host is already listening";
        return false;
    }
    hostEndpoint_ = endpoint;
    endpoints_[endpoint].host = true;
    return true;
}

bool InMemoryHub::Connect(uint32_t endpoint, std::string& error) {
    if (!hostEndpoint_ || !endpoints_.count(hostEndpoint_)) {
        error = "no host is listening";
        return false;
    }
    PeerId peer = nextPeer_++;
    endpoints_[hostEndpoint_].peers[peer] = endpoint;
    endpoints_[endpoint].peers[kHostPeer] = hostEndpoint_;
    Deliver(endpoint, hostEndpoint_, {TransportEvent::Kind::Connected, peer, {}}, true);
    Deliver(hostEndpoint_, endpoint, {TransportEvent::Kind::Connected, kHostPeer, {}}, true);
    return true;
}

PeerId InMemoryHub::PeerIdOf(uint32_t at, uint32_t other) const {
    auto it = endpoints_.find(at);
    if (it == endpoints_.end()) return 0;
    for (auto& [peer, ep] : it->second.peers)
        if (ep == other) return peer;
    return 0;
}

// Works out the receiver poll at which the event is due. With dst.polls 5, latencyFrames 2 and a
// jitter draw of 1, due is 5 + 1 + 2 + 1 = 9; if the link's last ordered event is due at 10, an
// ordered one moves to 10 too. That holds for undelayed events as well, so an ordered event can't
// overtake earlier ordered ones on its link.
void InMemoryHub::Deliver(uint32_t from, uint32_t to, TransportEvent event, bool delayed, bool ordered) {
    auto it = endpoints_.find(to);
    if (it == endpoints_.end()) return;
    Endpoint& dst = it->second;
    int64_t due = dst.polls + 1;
    if (delayed) {
        due += options_.latencyFrames;
        if (options_.jitterFrames > 0)
            due += int64_t(std::uniform_int_distribution<int>(0, options_.jitterFrames)(random_));
    }
    if (ordered) {
        int64_t& last = dst.lastDue[from];
        due = std::max(due, last);
        last = due;
    }
    dst.inbox.push_back({due, std::move(event)});
}

void InMemoryHub::Send(uint32_t from, PeerId peer, std::span<const uint8_t> data, bool unsequenced) {
    auto it = endpoints_.find(from);
    if (it == endpoints_.end() || data.size() > options_.maxMessageSize) return;
    auto p = it->second.peers.find(peer);
    if (p == it->second.peers.end()) return;
    uint32_t to = p->second;
    PeerId asSeen = PeerIdOf(to, from);
    if (!endpoints_.count(to)) return;
    // The loss draw is skipped for reliable packets and when the loss is 0, so those cases take no
    // extra number from the random source and don't shift the later jitter draws.
    if (unsequenced && options_.unsequencedLoss > 0 &&
        std::uniform_real_distribution<double>(0, 1)(random_) < options_.unsequencedLoss) {
        ++packetsLost_;
        return;
    }
    bytesCarried_ += data.size();
    ++packetsCarried_;
    Deliver(from, to, {TransportEvent::Kind::Data, asSeen, std::vector<uint8_t>(data.begin(), data.end())},
            true, !unsequenced);
}

void InMemoryHub::Disconnect(uint32_t from, PeerId peer) {
    auto it = endpoints_.find(from);
    if (it == endpoints_.end()) return;
    auto p = it->second.peers.find(peer);
    if (p == it->second.peers.end()) return;
    uint32_t to = p->second;
    PeerId asSeen = PeerIdOf(to, from);
    it->second.peers.erase(p);
    // The far side hears of it after what was already sent to it; this side at once.
    Deliver(from, to, {TransportEvent::Kind::Disconnected, asSeen, {}}, true);
    if (auto t = endpoints_.find(to); t != endpoints_.end()) t->second.peers.erase(asSeen);
    Deliver(to, from, {TransportEvent::Kind::Disconnected, peer, {}}, false);
}

// Peers get a Disconnected behind the ordered events already queued for them, while the closing
// endpoint drops its inbox and gets no event. Its entry and poll count stay, so it can listen or
// connect again.
void InMemoryHub::Close(uint32_t endpoint) {
    auto it = endpoints_.find(endpoint);
    if (it == endpoints_.end()) return;
    auto peers = it->second.peers;
    for (auto& [peer, other] : peers) {
        PeerId asSeen = PeerIdOf(other, endpoint);
        if (auto t = endpoints_.find(other); t != endpoints_.end()) {
            t->second.peers.erase(asSeen);
            Deliver(endpoint, other, {TransportEvent::Kind::Disconnected, asSeen, {}}, true);
        }
    }
    it->second.peers.clear();
    it->second.inbox.clear();
    it->second.lastDue.clear();
    if (hostEndpoint_ == endpoint) hostEndpoint_ = 0;
    it->second.host = false;
}

void InMemoryHub::Poll(uint32_t endpoint, std::vector<TransportEvent>& out) {
    auto it = endpoints_.find(endpoint);
    if (it == endpoints_.end()) return;
    Endpoint& e = it->second;
    // Counted before the comparison, so an event sent with no latency or jitter, due at polls + 1,
    // comes out at the very next poll.
    ++e.polls;
    // Links are in order each; across links the earliest due goes first.
    std::stable_sort(e.inbox.begin(), e.inbox.end(),
                     [](const Pending& a, const Pending& b) { return a.dueAt < b.dueAt; });
    while (!e.inbox.empty() && e.inbox.front().dueAt <= e.polls) {
        out.push_back(std::move(e.inbox.front().event));
        e.inbox.pop_front();
    }
}

} // namespace bramble
