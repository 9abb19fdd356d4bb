#include "relay/RelayServer.h"
#include "engine/core/Log.h"
#include "engine/net/relaywire/JoinCode.h"
#include <algorithm>
#include <chrono>
#include <enet/enet.h>
#include <sodium.h>

namespace bramble {
namespace {

constexpr int kMaxRequestsPerConnection = 8;
constexpr int kMaxStrikes = 16;
constexpr int kMaxEventsPerStep = 8192;

// The relay forwards the packet it received; when ENet is done with it, the recipient's count of
// buffered bytes goes down again.
void OnForwardedPacketFreed(ENetPacket* packet) {
    auto* buffered = static_cast<size_t*>(packet->userData);
    if (!buffered) return;
    *buffered -= std::min(*buffered, packet->dataLength);
}

RelayToken RandomToken() {
    RelayToken t;
    randombytes_buf(t.data(), t.size());
    return t;
}

} // namespace

RelayServer::RelayServer(Log& log, RelayServerOptions options)
    : log_(log), options_(std::move(options)), limiter_(options_.failedJoinsPerMinute, 60'000) {
    if (options_.maxAllocations == 0) options_.maxAllocations = std::max<size_t>(1, options_.maxPeers / 2);
}

RelayServer::~RelayServer() {
    Stop();
}

uint64_t RelayServer::Now() const {
    if (options_.nowMs) return options_.nowMs();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

bool RelayServer::Start(std::string& error) {
    if (host_) return true;
    if (sodium_init() < 0 || enet_initialize() != 0) {
        error = "the network or crypto library failed to start";
        return false;
    }
    if (options_.maxPeers < 2 || options_.maxPeers > ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        error = "peer limit out of range";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, options_.bindAddress.c_str()) != 0) {
        error = "bad bind address " + options_.bindAddress;
        return false;
    }
    address.port = options_.port;
    host_ = enet_host_create(&address, options_.maxPeers, 1, 0, 0);
    if (!host_) {
        error = "cannot listen on " + options_.bindAddress + ":" + std::to_string(options_.port);
        return false;
    }
    // ENet's defaults would let one peer make the relay hold 32 MB.
    host_->maximumPacketSize = kRelayMaxFrameSize;
    host_->maximumWaitingData = options_.maxBufferedBytes;
    ENetAddress bound{};
    if (enet_socket_get_address(host_->socket, &bound) != 0) {
        error = "cannot read the bound port";
        Stop();
        return false;
    }
    port_ = bound.port;
    peers_.assign(options_.maxPeers, PeerState{});
    lastMaintainMs_ = Now();
    log_.Info(Str("relay: listening on ", options_.bindAddress, ":", port_));
    return true;
}

void RelayServer::Stop() {
    if (!host_) return;
    for (size_t i = 0; i < host_->peerCount; ++i)
        if (host_->peers[i].state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(&host_->peers[i], 0);
    enet_host_destroy(host_);
    host_ = nullptr;
    allocations_.clear();
    codes_.clear();
    peers_.clear();
}

RelayServer::PeerState& RelayServer::State(ENetPeer* peer) {
    return peers_[size_t(peer - host_->peers)];
}

std::string RelayServer::Address(ENetPeer* peer) const {
    char ip[64] = "?";
    enet_address_get_host_ip(&peer->address, ip, sizeof ip);
    return Str(ip, ":", peer->address.port);
}

bool RelayServer::ShouldLog(PeerState& s) {
    uint64_t now = Now();
    if (s.lastLogMs != 0 && now - s.lastLogMs < 1000) return false;
    s.lastLogMs = now == 0 ? 1 : now;
    return true;
}

size_t RelayServer::SessionCount() const {
    return size_t(std::count_if(peers_.begin(), peers_.end(), [](const PeerState& s) {
        return s.role == Role::Host || s.role == Role::Visitor;
    }));
}

void RelayServer::Reply(ENetPeer* peer, const std::vector<uint8_t>& frame) {
    ENetPacket* p = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
    if (p && enet_peer_send(peer, 0, p) != 0) enet_packet_destroy(p);
}

void RelayServer::Strike(ENetPeer* peer, const std::string& why) {
    PeerState& s = State(peer);
    ++stats_.malformed;
    if (ShouldLog(s)) log_.Warning(Str("relay: frame from ", Address(peer), " dropped: ", why));
    if (++s.strikes >= kMaxStrikes) {
        log_.Warning(Str("relay: closing ", Address(peer), " after repeated bad frames"));
        s.role = Role::Closing;
        enet_peer_disconnect(peer, 0);
    }
}

void RelayServer::Step(uint32_t timeoutMs) {
    if (!host_) return;
    // One service call sends what is due, reads every datagram waiting (ENet reads up to 256) and
    // queues their events; the rest are drained without touching the socket, and one flush sends
    // all the forwards and acknowledgements together. Each ENet pass walks the whole peer table,
    // so fewer passes per step is most of the relay's CPU budget.
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, timeoutMs);
    for (int handled = 0; r > 0 && handled < kMaxEventsPerStep; ++handled) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            OnConnect(ev.peer, ev.data);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            OnReceive(ev.peer, ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            OnDisconnect(ev.peer);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
        r = enet_host_check_events(host_, &ev);
    }
    if (r < 0) log_.Warning("relay: network error while servicing");
    if (Now() - lastMaintainMs_ >= 1000) Maintain();
    enet_host_flush(host_);
}

void RelayServer::OnConnect(ENetPeer* peer, uint32_t data) {
    PeerState& s = State(peer);
    s = PeerState{};
    if (data != kRelayProtocolMagic) {
        log_.Warning(Str("relay: connection from ", Address(peer), " with unknown protocol refused"));
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    s.connected = true;
    s.connectedAtMs = Now();
}

void RelayServer::OnReceive(ENetPeer* peer, ENetPacket* packet) {
    PeerState& s = State(peer);
    if (!s.connected || s.role == Role::Closing) {
        enet_packet_destroy(packet);
        return;
    }
    std::string why;
    auto f = DecodeRelayFrame({packet->data, packet->dataLength}, &why);
    if (!f) {
        Strike(peer, why);
        enet_packet_destroy(packet);
        return;
    }
    if (s.role == Role::None) {
        if (++s.requests > kMaxRequestsPerConnection) {
            Strike(peer, "too many requests on one connection");
        } else if (f->type == RelayFrameType::CreateAllocation) {
            HandleCreate(peer, *f);
        } else if (f->type == RelayFrameType::JoinByCode) {
            HandleJoin(peer, *f);
        } else if (f->type == RelayFrameType::Bind) {
            HandleBind(peer, *f);
        } else {
            Strike(peer, "frame before bind");
        }
        enet_packet_destroy(packet);
        return;
    }
    auto alloc = allocations_.find(s.allocationId);
    if (alloc == allocations_.end()) {
        enet_packet_destroy(packet);
        return;
    }
    if (s.role == Role::Host) {
        if (f->type == RelayFrameType::Data) {
            auto v = alloc->second.visitors.find(f->connectionId);
            // A visitor that just left may still be addressed; that is not the host's fault.
            if (v != alloc->second.visitors.end() && Forward(packet, v->second, 0)) return;
        } else if (f->type == RelayFrameType::Kick) {
            HandleKick(peer, *f);
        } else {
            Strike(peer, "unexpected frame from a host");
        }
        enet_packet_destroy(packet);
        return;
    }
    // A visitor.
    if (f->type != RelayFrameType::Data || f->connectionId != 0) {
        Strike(peer, "unexpected frame from a visitor");
        enet_packet_destroy(packet);
        return;
    }
    if (!s.bucket.Take(Now())) {
        ++stats_.throttled;
        if (ShouldLog(s))
            log_.Warning(Str("relay: visitor ", Address(peer), " over its message rate; dropping"));
        enet_packet_destroy(packet);
        return;
    }
    if (!alloc->second.host || !Forward(packet, alloc->second.host, s.connectionId))
        enet_packet_destroy(packet);
}

bool RelayServer::Forward(ENetPacket* packet, ENetPeer* to, uint32_t connectionId) {
    PeerState& dst = State(to);
    if (dst.bufferedOut + packet->dataLength > options_.maxBufferedBytes) {
        ++stats_.overBuffer;
        if (ShouldLog(dst)) log_.Warning(Str("relay: ", Address(to), " is not keeping up; message dropped"));
        return false;
    }
    RewriteDataConnection({packet->data, packet->dataLength}, connectionId);
    if (tap_) tap_({packet->data + kRelayDataHeaderSize, packet->dataLength - kRelayDataHeaderSize});
    if (enet_peer_send(to, 0, packet) != 0) return false;
    packet->userData = &dst.bufferedOut;
    packet->freeCallback = OnForwardedPacketFreed;
    dst.bufferedOut += packet->dataLength;
    ++stats_.forwarded;
    stats_.forwardedBytes += packet->dataLength;
    return true;
}

std::string RelayServer::NewCode() {
    for (;;) {
        std::string code(kJoinCodeLength, ' ');
        for (char& c : code)
            c = kJoinCodeAlphabet[randombytes_uniform(uint32_t(kJoinCodeAlphabet.size()))];
        if (!codes_.contains(code)) return code;
    }
}

void RelayServer::HandleCreate(ENetPeer* peer, const RelayFrame& f) {
    if (f.maxConnections == 0) {
        Reply(peer, EncodeRefused(f.type, RelayRefusal::BadRequest));
        return;
    }
    if (allocations_.size() >= options_.maxAllocations) {
        log_.Warning("relay: allocation refused, the relay is full");
        Reply(peer, EncodeRefused(f.type, RelayRefusal::NoCapacity));
        return;
    }
    Allocation a;
    do
        randombytes_buf(&a.id, sizeof a.id);
    while (a.id == 0 || allocations_.contains(a.id));
    a.code = NewCode();
    a.hostToken = RandomToken();
    a.maxConnections = std::min<int>(f.maxConnections, options_.maxConnectionsPerAllocation);
    a.createdMs = Now();
    Reply(peer, EncodeAllocationCreated(a.id, uint8_t(a.maxConnections), a.code, a.hostToken));
    log_.Info(
        Str("relay: allocation ", a.id, " for ", a.maxConnections, " visitors created for ", Address(peer)));
    codes_[a.code] = a.id;
    allocations_.emplace(a.id, std::move(a));
    ++stats_.allocationsCreated;
}

void RelayServer::RefuseJoin(ENetPeer* peer, RelayFrameType request, RelayRefusal reason) {
    limiter_.RecordFailure(peer->address.host, Now());
    ++stats_.failedJoins;
    PeerState& s = State(peer);
    if (ShouldLog(s))
        log_.Info(Str("relay: join from ", Address(peer), " refused: ", RelayRefusalName(reason)));
    Reply(peer, EncodeRefused(request, reason));
}

void RelayServer::HandleJoin(ENetPeer* peer, const RelayFrame& f) {
    // Checked before the code, so a blocked address learns nothing about codes.
    if (!limiter_.Allowed(peer->address.host, Now())) {
        ++stats_.refusedForLimit;
        if (ShouldLog(State(peer)))
            log_.Warning(Str("relay: too many failed joins from ", Address(peer), "; refused"));
        Reply(peer, EncodeRefused(f.type, RelayRefusal::TooManyAttempts));
        return;
    }
    if (!IsWellFormedJoinCode(f.code)) return RefuseJoin(peer, f.type, RelayRefusal::Malformed);
    auto c = codes_.find(f.code);
    if (c == codes_.end()) return RefuseJoin(peer, f.type, RelayRefusal::NotFound);
    Allocation& a = allocations_.at(c->second);
    if (!a.host) return RefuseJoin(peer, f.type, RelayRefusal::NotFound);
    uint64_t now = Now();
    std::erase_if(a.pending, [now](const PendingVisitor& p) { return p.expiresMs <= now; });
    if (int(a.visitors.size() + a.pending.size()) >= a.maxConnections) {
        log_.Info(Str("relay: join from ", Address(peer), " refused: allocation ", a.id, " is full"));
        Reply(peer, EncodeRefused(f.type, RelayRefusal::Full));
        return;
    }
    PendingVisitor p{RandomToken(), now + options_.visitorTokenMs};
    Reply(peer, EncodeJoinAccepted(a.id, p.token));
    a.pending.push_back(p);
}

void RelayServer::HandleBind(ENetPeer* peer, const RelayFrame& f) {
    if (!limiter_.Allowed(peer->address.host, Now())) {
        ++stats_.refusedForLimit;
        Reply(peer, EncodeRefused(f.type, RelayRefusal::TooManyAttempts));
        return;
    }
    auto it = allocations_.find(f.allocationId);
    if (it == allocations_.end()) return RefuseJoin(peer, f.type, RelayRefusal::NotFound);
    Allocation& a = it->second;
    PeerState& s = State(peer);
    if (sodium_memcmp(a.hostToken.data(), f.token.data(), kRelayTokenSize) == 0) {
        if (a.host) return RefuseJoin(peer, f.type, RelayRefusal::BadToken);
        a.host = peer;
        s.role = Role::Host;
        s.allocationId = a.id;
        Reply(peer, EncodeBindAccepted(RelayRole::Host, 0, uint8_t(a.maxConnections)));
        log_.Info(Str("relay: host of allocation ", a.id, " attached from ", Address(peer)));
        return;
    }
    uint64_t now = Now();
    auto p = std::find_if(a.pending.begin(), a.pending.end(), [&](const PendingVisitor& v) {
        return v.expiresMs > now && sodium_memcmp(v.token.data(), f.token.data(), kRelayTokenSize) == 0;
    });
    if (p == a.pending.end()) return RefuseJoin(peer, f.type, RelayRefusal::BadToken);
    a.pending.erase(p);
    if (!a.host) return RefuseJoin(peer, f.type, RelayRefusal::NotFound);
    if (int(a.visitors.size()) >= a.maxConnections) {
        Reply(peer, EncodeRefused(f.type, RelayRefusal::Full));
        return;
    }
    uint32_t id = a.nextConnectionId++;
    a.visitors[id] = peer;
    s.role = Role::Visitor;
    s.allocationId = a.id;
    s.connectionId = id;
    s.bucket = TokenBucket(options_.visitorMessagesPerSecond, options_.visitorBurst);
    Reply(peer, EncodeBindAccepted(RelayRole::Visitor, id, uint8_t(a.maxConnections)));
    Reply(a.host, EncodePeerEvent(RelayFrameType::PeerJoined, id));
    log_.Info(Str("relay: visitor ", id, " joined allocation ", a.id, " from ", Address(peer)));
}

void RelayServer::HandleKick(ENetPeer* peer, const RelayFrame& f) {
    auto it = allocations_.find(State(peer).allocationId);
    if (it == allocations_.end()) return;
    auto v = it->second.visitors.find(f.connectionId);
    if (v == it->second.visitors.end()) return;
    ENetPeer* visitor = v->second;
    it->second.visitors.erase(v);
    Reply(visitor, EncodeHostLeft());
    State(visitor).role = Role::Closing;
    enet_peer_disconnect_later(visitor, 0);
    log_.Info(Str("relay: host of allocation ", it->first, " removed visitor ", f.connectionId));
}

void RelayServer::OnDisconnect(ENetPeer* peer) {
    PeerState& s = State(peer);
    if (s.role == Role::Host) {
        CloseAllocation(s.allocationId, "the host left");
    } else if (s.role == Role::Visitor) {
        auto it = allocations_.find(s.allocationId);
        if (it != allocations_.end()) {
            it->second.visitors.erase(s.connectionId);
            if (it->second.host)
                Reply(it->second.host, EncodePeerEvent(RelayFrameType::PeerLeft, s.connectionId));
            log_.Info(Str("relay: visitor ", s.connectionId, " left allocation ", it->first));
        }
    }
    s = PeerState{};
}

void RelayServer::CloseAllocation(uint64_t id, const char* why) {
    auto it = allocations_.find(id);
    if (it == allocations_.end()) return;
    Allocation& a = it->second;
    for (auto& [connectionId, visitor] : a.visitors) {
        Reply(visitor, EncodeHostLeft());
        State(visitor).role = Role::Closing;
        enet_peer_disconnect_later(visitor, 0);
    }
    if (a.host && State(a.host).role == Role::Host) {
        State(a.host).role = Role::Closing;
        enet_peer_disconnect_later(a.host, 0);
    }
    log_.Info(Str("relay: allocation ", id, " closed: ", why));
    codes_.erase(a.code);
    allocations_.erase(it);
    ++stats_.allocationsClosed;
}

void RelayServer::Maintain() {
    uint64_t now = Now();
    lastMaintainMs_ = now;
    std::vector<uint64_t> unused;
    for (auto& [id, a] : allocations_) {
        if (!a.host && now - a.createdMs >= options_.unusedAllocationMs) unused.push_back(id);
        std::erase_if(a.pending, [now](const PendingVisitor& p) { return p.expiresMs <= now; });
    }
    for (uint64_t id : unused)
        CloseAllocation(id, "unused for too long");
    for (size_t i = 0; i < peers_.size(); ++i) {
        PeerState& s = peers_[i];
        if (s.connected && s.role == Role::None && now - s.connectedAtMs >= options_.unboundPeerMs) {
            s.role = Role::Closing;
            log_.Info(Str("relay: closing ", Address(&host_->peers[i]), ": connected but never bound"));
            enet_peer_disconnect(&host_->peers[i], 0);
        }
    }
    limiter_.Prune(now);
}

} // namespace bramble
