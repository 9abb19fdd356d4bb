#include "relay/RelayServer.h"
#include "engine/core/Log.h"
#include "engine/net/enet/ForwardMac.h"
#include "engine/net/relaywire/JoinCode.h"
#include "engine/net/relaywire/RelayHandshake.h"
#include "relay/EnetConnect.h"
#include "relay/LocalRegistry.h"
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <enet/enet.h>
#include <sodium.h>
#include <ctime>
#include <arpa/inet.h>
#include <sys/epoll.h>
#include <unistd.h>
#include <sys/socket.h>

namespace bramble {
namespace {

constexpr int kMaxRequestsPerConnection = 8;
constexpr int kMaxStrikes = 16;
constexpr int kMaxEventsPerStep = 8192;
constexpr uint32_t kForwardSocketTag = 1; // which socket an epoll event is for
// A datagram too large for ENet's buffer makes a service call fail before it reads the rest; the
// step tries again this many times so that such a flood cannot hold up the others.
constexpr int kMaxServiceRetries = 64;
constexpr int kMaxCodeClaims = 16;
constexpr size_t kCookieBuckets = 4096;
// How often the registry is told that a held code is still in use, and for how long it holds.
constexpr uint64_t kKeepEveryMs = 15'000;
constexpr uint64_t kKeepForMs = 60'000;

// The relay forwards the packet it received; when ENet is done with it, the recipient's count of
// buffered bytes goes down again.
void OnForwardedPacketFreed(ENetPacket* packet) {
    auto* buffered = static_cast<size_t*>(packet->userData);
    if (!buffered) return;
    *buffered -= std::min(*buffered, packet->dataLength);
}

uint64_t SteadyUs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

RelayToken RandomToken() {
    RelayToken t;
    randombytes_buf(t.data(), t.size());
    return t;
}

// The /24 of an IPv4 address in ENet's network-order host field.
uint32_t Prefix24(uint32_t host) {
    const uint8_t mask[4] = {0xff, 0xff, 0xff, 0};
    uint32_t m;
    std::memcpy(&m, mask, 4);
    return host & m;
}

bool Occupied(const ENetPeer& p) {
    return p.state != ENET_PEER_STATE_DISCONNECTED;
}

bool HalfOpen(const ENetPeer& p) {
    return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state == ENET_PEER_STATE_CONNECTION_PENDING ||
           p.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

} // namespace

RelayServer::RelayServer(Log& log, RelayServerOptions options)
    : log_(log), options_(std::move(options)),
      registry_(options_.registry ? options_.registry : std::make_shared<LocalRegistry>()),
      limiter_(options_.joinLimits, *registry_), worker_(std::make_unique<RegistryWorker>(registry_->Shared())) {
    if (options_.maxAllocations == 0) options_.maxAllocations = std::max<size_t>(1, options_.maxPeers / 2);
    cookieBudget_ = TokenBucket(options_.cookiesPerSecond, options_.cookieBurst);
    cookieBuckets_.assign(kCookieBuckets, TokenBucket(options_.cookiesPerSecondPerPrefix, options_.cookieBurstPerPrefix));
    randombytes_buf(&cookieSalt_, sizeof cookieSalt_);
    cookieSalt_ |= 1;
    // Allocations, joins and leaves are what an operator reads; they get a larger allowance.
    throttle_.SetAllowance(RelayLogKind::Allocation, 50);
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

template <class F> void RelayServer::Warn(RelayLogKind kind, F&& text) {
    if (throttle_.Allow(kind, Now())) log_.Warning(text() + throttle_.TakeSuppressedNote(kind));
}

template <class F> void RelayServer::Note(RelayLogKind kind, F&& text) {
    if (throttle_.Allow(kind, Now())) log_.Info(text() + throttle_.TakeSuppressedNote(kind));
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
    // A deeper receive queue rides out a burst of junk without dropping the players' datagrams
    // (the system may cap it lower).
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
    // ENet gives a host no pointer of its own; the compressor's context is one it never reads
    // while no compressor is set, and this relay never compresses.
    host_->compressor.context = this;
    host_->intercept = &RelayServer::InterceptThunk;
    ENetAddress bound{};
    if (enet_socket_get_address(host_->socket, &bound) != 0) {
        error = "cannot read the bound port";
        Stop();
        return false;
    }
    port_ = bound.port;
    // A fixed port makes a fixed forwarding port, the next one up, for the firewall's sake.
    const uint16_t forwardPort = options_.port != 0 && options_.port < 65535 ? uint16_t(options_.port + 1) : 0;
    if (!forward_.Open(options_.bindAddress, forwardPort, error)) {
        if (forwardPort != 0) error += " (a relay on a fixed port forwards on the port after it, which must be free too)";
        Stop();
        return false;
    }
    if (!options_.bindAddress6.empty()) {
        in6_addr parsed{};
        if (inet_pton(AF_INET6, options_.bindAddress6.c_str(), &parsed) != 1) {
            error = "cannot listen for forwarded datagrams on " + options_.bindAddress6 + ": not an IPv6 address";
            Stop();
            return false;
        }
        if (!forward6_.Open(options_.bindAddress6, forward_.Port(), error)) {
            error += " (IPv6 datagrams go to the same port as IPv4 ones)";
            Stop();
            return false;
        }
    }
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_event control{EPOLLIN, {.u32 = 0}}, forward{EPOLLIN, {.u32 = kForwardSocketTag}};
    if (epoll_ < 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, host_->socket, &control) != 0 ||
        epoll_ctl(epoll_, EPOLL_CTL_ADD, forward_.Fd(), &forward) != 0 ||
        (forward6_.IsOpen() && epoll_ctl(epoll_, EPOLL_CTL_ADD, forward6_.Fd(), &forward) != 0)) {
        error = "cannot wait on the relay's sockets";
        Stop();
        return false;
    }
    self_ = options_.advertise.empty() ? options_.bindAddress + ":" + std::to_string(port_) : options_.advertise;
    if (self_.size() > kRelayMaxRedirectHost) {
        error = "the advertised address is too long";
        Stop();
        return false;
    }
    peers_.assign(options_.maxPeers, PeerState{});
    lastMaintainMs_ = Now();
    worker_->Run([this] {
        registryGeneration_ = registry_->Generation();
        return RegistryWorker::Done{};
    });
    log_.Info(Str("relay: listening on ", options_.bindAddress, ":", port_, ", datagrams on port ", forward_.Port(),
                  forward6_.IsOpen() ? Str(" and on [", options_.bindAddress6, "]:", forward6_.Port()) : std::string(),
                  registry_->Shared() ? Str(", reached by the fleet at ", self_) : std::string()));
    return true;
}

void RelayServer::Stop() {
    if (!host_) return;
    // On purpose: the clients do not wait for a relay that is going away.
    for (size_t i = 0; i < host_->peerCount; ++i)
        if (host_->peers[i].state == ENET_PEER_STATE_CONNECTED)
            enet_peer_disconnect_now(&host_->peers[i], kRelayLeaveOnPurpose);
    for (auto& [id, a] : allocations_)
        ReleaseCode(a.code, id);
    // Releases that cannot be sent in time are left to the claims' time to live.
    worker_->Stop(2000);
    keeping_ = false;
    host_->compressor.context = nullptr;
    enet_host_destroy(host_);
    forward_.Close();
    forward6_.Close();
    if (epoll_ >= 0) close(epoll_);
    epoll_ = -1;
    host_ = nullptr;
    allocations_.clear();
    codes_.clear();
    allocationsByOwner_.clear();
    connectionsByAddress_.clear();
    connectionsByPrefix_.clear();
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

size_t RelayServer::SessionCount() const {
    return size_t(std::count_if(peers_.begin(), peers_.end(), [](const PeerState& s) {
        return s.role == Role::Host || s.role == Role::Visitor;
    }));
}

size_t RelayServer::PeerSlotsInUse() const {
    if (!host_) return 0;
    size_t n = 0;
    for (size_t i = 0; i < host_->peerCount; ++i)
        n += Occupied(host_->peers[i]);
    return n;
}

void RelayServer::Reply(ENetPeer* peer, const std::vector<uint8_t>& frame) {
    ENetPacket* p = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
    if (p && enet_peer_send(peer, 0, p) != 0) enet_packet_destroy(p);
    flushDue_ = true;
}

void RelayServer::SendRaw(const std::vector<uint8_t>& bytes) {
    ENetBuffer buffer{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    enet_socket_send(host_->socket, &host_->receivedAddress, &buffer, 1);
}

void RelayServer::Strike(ENetPeer* peer, const std::string& why) {
    PeerState& s = State(peer);
    ++stats_.malformed;
    Warn(RelayLogKind::Malformed, [&] { return Str("relay: frame from ", Address(peer), " dropped: ", why); });
    if (++s.strikes >= kMaxStrikes) {
        Warn(RelayLogKind::Malformed,
             [&] { return Str("relay: closing ", Address(peer), " after repeated bad frames"); });
        s.role = Role::Closing;
        enet_peer_disconnect(peer, 0);
        flushDue_ = true;
    }
}

int RelayServer::InterceptThunk(ENetHost* host, ENetEvent*) {
    return static_cast<RelayServer*>(host->compressor.context)->Intercept();
}

bool RelayServer::OverConnectionCap(uint32_t address) const {
    auto same = connectionsByAddress_.find(address);
    auto near = connectionsByPrefix_.find(Prefix24(address));
    return (same != connectionsByAddress_.end() && same->second >= options_.maxConnectionsPerAddress) ||
           (near != connectionsByPrefix_.end() && near->second >= options_.maxConnectionsPerPrefix);
}

void RelayServer::CountConnection(uint32_t address, int delta) {
    for (auto [map, key] : {std::pair{&connectionsByAddress_, address}, std::pair{&connectionsByPrefix_, Prefix24(address)}}) {
        int& n = (*map)[key];
        n += delta;
        if (n <= 0) map->erase(key);
    }
}

// Connects counted as they pass may not have become peers (a repeat of one already made), and
// ENet forgets a half-open peer without an event; the table itself is the truth, read once a second.
void RelayServer::RecountConnections() {
    connectionsByAddress_.clear();
    connectionsByPrefix_.clear();
    for (size_t i = 0; i < host_->peerCount; ++i)
        if (Occupied(host_->peers[i])) CountConnection(host_->peers[i].address.host, +1);
}

// Every datagram passes here before ENet sees it. Handshake datagrams are answered from the
// address alone; a connect must carry the cookie of its address; anything else goes to ENet,
// which drops what does not belong to one of its connections.
int RelayServer::Intercept() {
    const std::span<const uint8_t> bytes(host_->receivedData, host_->receivedDataLength);
    const ENetAddress& from = host_->receivedAddress;
    if (bytes.size() < 2) return 1;
    const uint16_t header = uint16_t(bytes[0] << 8 | bytes[1]);
    if (header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) {
        auto d = DecodeHandshake(bytes);
        if (!d || d->kind != HandshakeKind::CookieRequest) {
            ++stats_.malformed;
            Warn(RelayLogKind::Handshake, [&] { return std::string("relay: unknown datagram dropped"); });
            return 1;
        }
        if (d->protocol != kRelayProtocolMagic) {
            ++stats_.malformed;
            Warn(RelayLogKind::Handshake,
                 [&] { return std::string("relay: connection attempt with an unknown protocol refused"); });
            return 1;
        }
        if (OverConnectionCap(from.host)) {
            ++stats_.refusedForCap;
            Warn(RelayLogKind::Capped, [&] {
                char ip[64] = "?";
                enet_address_get_host_ip(&from, ip, sizeof ip);
                return Str("relay: ", ip, " holds all the connections its address or network may; busy");
            });
            SendRaw(EncodeBusy());
            return 1;
        }
        const uint64_t now = Now();
        TokenBucket& near = cookieBuckets_[(Prefix24(from.host) * cookieSalt_ >> 20) % kCookieBuckets];
        if (!near.Take(now) || !cookieBudget_.Take(now)) {
            ++stats_.cookiesThrottled; // the client asks again in a moment
            return 1;
        }
        ++stats_.cookiesSent;
        SendRaw(EncodeCookie(cookies_.Make(from.host, from.port, now)));
        return 1;
    }
    if ((header & 0x0FFF) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return 0;
    const auto cookie = ReadEnetConnectData(bytes);
    if (!cookie) return 1; // without a connection only a connect means anything
    if (!cookies_.Check(*cookie, from.host, from.port, Now())) {
        ++stats_.badCookies;
        Warn(RelayLogKind::Handshake, [&] { return std::string("relay: connect without a valid cookie dropped"); });
        return 1;
    }
    if (OverConnectionCap(from.host)) {
        ++stats_.refusedForCap;
        return 1;
    }
    CountConnection(from.host, +1);
    return 0;
}

namespace {

DatagramAddress ToDatagramAddress(const ENetAddress& a) {
    DatagramAddress s{};
    s.v4.sin_family = AF_INET;
    s.v4.sin_addr.s_addr = a.host;
    s.v4.sin_port = htons(a.port);
    return s;
}

} // namespace

// The hot path: a datagram from a bound peer to the other end of its pair, sent on as it came.
// The header must name a slot whose peer sends from its connection's address, carry a MAC under
// that peer's key and a counter it never used before; the payload is the ends' business. Over
// IPv6 the connection (IPv4) cannot vouch for the address, so the MAC and counter alone do.
void RelayServer::HandleForward(ForwardSocket& in, size_t index) {
    const std::span<uint8_t> bytes = in.Datagram(index);
    const DatagramAddress& from = in.From(index);
    auto h = DecodeForwardHeader(bytes);
    if (!h) {
        ++stats_.malformed;
        Warn(RelayLogKind::Forward, [] { return std::string("relay: forwarded datagram of a bad size dropped"); });
        return;
    }
    ENetPeer* peer = h->slot < host_->peerCount ? &host_->peers[h->slot] : nullptr;
    PeerState* s = peer ? &peers_[h->slot] : nullptr;
    const bool addressHolds = from.sa.sa_family == AF_INET6 || (peer && peer->address.host == from.v4.sin_addr.s_addr);
    if (!s || (s->role != Role::Host && s->role != Role::Visitor) || !addressHolds ||
        !CheckForwardMac(s->forwardKey, bytes)) {
        ++stats_.spoofed;
        Warn(RelayLogKind::Forward, [] { return std::string("relay: forwarded datagram with a false header dropped"); });
        return;
    }
    if (!s->forwardCounters.Check(h->counter)) {
        ++stats_.replayed;
        Warn(RelayLogKind::Forward, [] { return std::string("relay: replayed forwarded datagram dropped"); });
        return;
    }
    s->forwardCounters.Accept(h->counter);
    s->dataAddress = from;
    auto alloc = allocations_.find(s->allocationId);
    if (alloc == allocations_.end()) return;
    ENetPeer* to = nullptr;
    if (s->role == Role::Visitor) {
        if (h->connection != s->connectionId) {
            ++stats_.spoofed;
            Warn(RelayLogKind::Forward, [] { return std::string("relay: visitor named another visitor; dropped"); });
            return;
        }
        if (!s->bucket.Take(Now())) {
            ++stats_.throttled;
            Warn(RelayLogKind::Throttled,
                 [&] { return Str("relay: visitor ", Address(peer), " over its message rate; dropping"); });
            return;
        }
        to = alloc->second.host;
    } else {
        // A visitor that just left may still be addressed; that is not the host's fault.
        auto v = alloc->second.visitors.find(h->connection);
        if (v != alloc->second.visitors.end()) to = v->second;
    }
    if (!to) return;
    if (tap_) tap_(bytes.subspan(kForwardHeaderSize));
    const PeerState& dst = State(to);
    const bool learnt = dst.dataAddress.sa.sa_family != AF_UNSPEC;
    const DatagramAddress target = learnt ? dst.dataAddress : ToDatagramAddress(to->address);
    if (!(target.sa.sa_family == AF_INET6 ? forward6_ : forward_).Queue(bytes, target)) {
        ++stats_.sendFailures;
        return;
    }
    ++stats_.forwarded;
    stats_.forwardedBytes += bytes.size();
}

// Batches of forwarded datagrams, read and sent one system call each, up to a bound per step so
// that the connections are serviced too.
size_t RelayServer::DrainForwarded() {
    size_t forwarded = 0;
    for (ForwardSocket* in : {&forward_, &forward6_}) {
        if (!in->IsOpen()) continue;
        for (int batch = 0; batch < 32; ++batch) {
            const size_t n = in->Receive();
            if (n == 0) break;
            for (size_t i = 0; i < n; ++i)
                HandleForward(*in, i);
            forwarded += n;
            // What came on one family may go on over the other.
            stats_.sendFailures += forward_.Flush() + forward6_.Flush();
            if (n < ForwardSocket::kBatch) break;
        }
    }
    if (forwarded > 0 && options_.spinUs > 0) lastForwardUs_ = SteadyUs();
    return forwarded;
}

void RelayServer::Step(uint32_t timeoutMs) {
    if (!host_) return;
    // Forwarding never waits for ENet: its socket is serviced when something came for it, and
    // every few milliseconds for its timers (resends, pings, time-outs).
    constexpr uint64_t kServiceEveryUs = 5000;
    const uint64_t sinceService = SteadyUs() - lastServiceUs_;
    const int wait = sinceService >= kServiceEveryUs ? 0 : int(std::min<uint64_t>(timeoutMs, (kServiceEveryUs - sinceService) / 1000 + 1));
    bool controlReady = false;
    // Within the spin window after traffic a sleeping relay polls as a polling one does.
    const bool spinning = options_.spinUs > 0 && !gathering_ && SteadyUs() - lastForwardUs_ < options_.spinUs;
    if (timeoutMs == 0 || spinning) {
        // Polling: a read costs what a wait does, so read first, and ask about the control socket
        // every 50 µs while nothing comes (a loop of reads alone notices a datagram soonest) and
        // every millisecond under traffic.
        constexpr uint64_t kIdleControlCheckUs = 50, kBusyControlCheckUs = 1000;
        const bool forwarded = DrainForwarded() > 0;
        if (SteadyUs() - lastControlCheckUs_ >= (forwarded ? kBusyControlCheckUs : kIdleControlCheckUs))
            controlReady = WaitForSockets(0, false);
    } else {
        bool forwardReady = false;
        if (gathering_) {
            // Traffic is flowing: sleep through the datagrams of the next moment and take them together.
            const timespec pause{0, long(std::min<uint32_t>(options_.gatherUs, 100'000)) * 1000};
            nanosleep(&pause, nullptr);
            forwardReady = true;
        }
        controlReady = WaitForSockets(forwardReady ? 0 : wait, forwardReady);
        if (forwardReady) gathering_ = DrainForwarded() > 0 && options_.gatherUs > 0;
    }
    if (controlReady || SteadyUs() - lastServiceUs_ >= kServiceEveryUs) ServiceControl();
    worker_->Finish();
    if (Now() - lastMaintainMs_ >= 1000) Maintain();
    // A flush walks every connection, so only after something queued a reply or a goodbye: the
    // service already sent what ENet itself queued (the acknowledgements of pings among it).
    if (flushDue_) {
        enet_host_flush(host_);
        flushDue_ = false;
    }
}

bool RelayServer::WaitForSockets(int timeoutMs, bool forwardTaken) {
    // One epoll set made at start: a wake does not register and unregister both sockets again.
    epoll_event ready[2];
    const int n = epoll_wait(epoll_, ready, 2, timeoutMs);
    lastControlCheckUs_ = SteadyUs();
    bool control = false;
    for (int i = 0; i < n; ++i) {
        if (ready[i].data.u32 != kForwardSocketTag)
            control = true;
        else if (!forwardTaken)
            gathering_ = DrainForwarded() > 0 && options_.gatherUs > 0 && timeoutMs > 0;
    }
    return control;
}

void RelayServer::ServiceControl() {
    lastServiceUs_ = SteadyUs();
    // One service call sends what is due, reads every datagram waiting (ENet reads up to 256) and
    // queues their events; the rest are drained without touching the socket.
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, 0);
    for (int retries = 0; r < 0 && retries < kMaxServiceRetries; ++retries) {
        ++stats_.socketErrors;
        Warn(RelayLogKind::SocketError,
             [] { return std::string("relay: unreadable datagram (larger than the relay accepts?) dropped"); });
        DiscardOversized();
        r = enet_host_service(host_, &ev, 0);
    }
    for (int handled = 0; r > 0 && handled < kMaxEventsPerStep; ++handled) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            OnConnect(ev.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            OnReceive(ev.peer, ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            OnDisconnect(ev.peer, ev.data);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
        r = enet_host_check_events(host_, &ev);
    }
}

// ENet gives up a whole service call on a datagram larger than its buffer; a run of them is
// thrown away here one small read each, up to the first datagram ENet can take.
void RelayServer::DiscardOversized() {
    uint8_t byte;
    for (int i = 0; i < 1024; ++i) {
        ssize_t n = recv(host_->socket, &byte, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (n <= ssize_t(ENET_PROTOCOL_MAXIMUM_MTU)) return;
        recv(host_->socket, &byte, 1, MSG_DONTWAIT);
        ++stats_.socketErrors;
    }
}

void RelayServer::OnConnect(ENetPeer* peer) {
    // The protocol was checked with the cookie request, the address with the cookie.
    PeerState& s = State(peer);
    s = PeerState{};
    s.connected = true;
    s.connectedAtMs = Now();
    s.incarnation = ++nextIncarnation_;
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
        Warn(RelayLogKind::Throttled,
             [&] { return Str("relay: visitor ", Address(peer), " over its message rate; dropping"); });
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
        Warn(RelayLogKind::OverBuffer,
             [&] { return Str("relay: ", Address(to), " is not keeping up; message dropped"); });
        return false;
    }
    RewriteDataConnection({packet->data, packet->dataLength}, connectionId);
    if (tap_) tap_({packet->data + kRelayDataHeaderSize, packet->dataLength - kRelayDataHeaderSize});
    if (enet_peer_send(to, 0, packet) != 0) return false;
    flushDue_ = true;
    packet->userData = &dst.bufferedOut;
    packet->freeCallback = OnForwardedPacketFreed;
    dst.bufferedOut += packet->dataLength;
    ++stats_.forwarded;
    stats_.forwardedBytes += packet->dataLength;
    return true;
}

std::string RelayServer::NewCode() {
    for (;;) {
        std::string code;
        if (options_.codes) {
            code = options_.codes();
        } else {
            code.assign(kJoinCodeLength, ' ');
            for (char& c : code)
                c = kJoinCodeAlphabet[randombytes_uniform(uint32_t(kJoinCodeAlphabet.size()))];
        }
        if (!codes_.contains(code)) return code;
    }
}

void RelayServer::CountAllocation(const NetAddress& owner, int delta) {
    for (const std::string& key : {owner.AddressKey(), owner.PrefixKey()}) {
        int& n = allocationsByOwner_[key];
        n += delta;
        if (n <= 0) allocationsByOwner_.erase(key);
    }
}

void RelayServer::RefuseUnavailable(ENetPeer* peer, RelayFrameType request) {
    ++stats_.registryRefusals;
    Warn(RelayLogKind::Registry, [&] {
        return Str("relay: ", request == RelayFrameType::CreateAllocation ? "allocation" : "join", " from ",
                   Address(peer), " refused: the registry cannot be reached");
    });
    Reply(peer, EncodeRefused(request, RelayRefusal::Unavailable));
}

template <class F> RegistryWorker::Done RelayServer::ForPeer(ENetPeer* peer, uint64_t incarnation, F&& then) {
    return [this, peer, incarnation, then = std::forward<F>(then)]() mutable {
        if (!host_ || State(peer).incarnation != incarnation || State(peer).role != Role::None) return;
        then();
    };
}

void RelayServer::ReleaseCode(const std::string& code, uint64_t allocationId) {
    worker_->Run([this, code, holder = CodeHolder{self_, allocationId}] {
        registry_->ReleaseCode(code, holder);
        return RegistryWorker::Done{};
    });
}

void RelayServer::HandleCreate(ENetPeer* peer, const RelayFrame& f) {
    if (f.maxConnections == 0) {
        Reply(peer, EncodeRefused(f.type, RelayRefusal::BadRequest));
        return;
    }
    uint64_t id;
    do
        randombytes_buf(&id, sizeof id);
    while (id == 0 || allocations_.contains(id));
    std::vector<std::string> candidates;
    for (int i = 0; i < kMaxCodeClaims; ++i)
        candidates.push_back(NewCode());
    const uint8_t maxConnections = f.maxConnections;
    const bool queued = worker_->Run([this, peer, incarnation = State(peer).incarnation, id, maxConnections, candidates = std::move(candidates),
                                      holder = CodeHolder{self_, id}, ttl = options_.unusedAllocationMs] {
        RelayRegistry::Claim claim = RelayRegistry::Claim::Taken;
        std::string code;
        for (const std::string& c : candidates) {
            claim = registry_->ClaimCode(c, holder, ttl);
            if (claim != RelayRegistry::Claim::Taken) {
                code = c;
                break;
            }
        }
        return ForPeer(peer, incarnation, [this, peer, maxConnections, id, claim, code] {
            FinishCreate(peer, maxConnections, id, claim, code);
        });
    });
    if (!queued) RefuseUnavailable(peer, RelayFrameType::CreateAllocation);
}

// The caps are judged once the code is claimed, against what the relay holds by then.
void RelayServer::FinishCreate(ENetPeer* peer, uint8_t maxConnections, uint64_t id, RelayRegistry::Claim claim,
                               const std::string& code) {
    const RelayFrameType request = RelayFrameType::CreateAllocation;
    if (claim == RelayRegistry::Claim::Unavailable) return RefuseUnavailable(peer, request);
    if (claim != RelayRegistry::Claim::Claimed) {
        Warn(RelayLogKind::Registry, [] { return std::string("relay: no free join code found; allocation refused"); });
        Reply(peer, EncodeRefused(request, RelayRefusal::NoCapacity));
        return;
    }
    const NetAddress owner = NetAddress::FromIPv4(peer->address.host);
    auto held = [&](const std::string& key) {
        auto it = allocationsByOwner_.find(key);
        return it == allocationsByOwner_.end() ? 0 : it->second;
    };
    if (allocations_.size() >= options_.maxAllocations || allocations_.contains(id) || codes_.contains(code)) {
        ReleaseCode(code, id);
        Warn(RelayLogKind::Capped, [] { return std::string("relay: allocation refused, the relay is full"); });
        Reply(peer, EncodeRefused(request, RelayRefusal::NoCapacity));
        return;
    }
    if (held(owner.AddressKey()) >= options_.maxAllocationsPerAddress ||
        held(owner.PrefixKey()) >= options_.maxAllocationsPerPrefix) {
        ReleaseCode(code, id);
        ++stats_.refusedForCap;
        Warn(RelayLogKind::Capped, [&] {
            return Str("relay: allocation for ", Address(peer),
                       " refused: its address or network holds all the allocations it may");
        });
        Reply(peer, EncodeRefused(request, RelayRefusal::NoCapacity));
        return;
    }
    Allocation a;
    a.id = id;
    a.code = code;
    a.hostToken = RandomToken();
    a.maxConnections = std::min<int>(maxConnections, options_.maxConnectionsPerAllocation);
    a.createdMs = Now();
    a.keptMs = a.createdMs;
    a.owner = owner;
    Reply(peer, EncodeAllocationCreated(a.id, uint8_t(a.maxConnections), a.code, a.hostToken));
    Note(RelayLogKind::Allocation, [&] {
        return Str("relay: allocation ", a.id, " for ", a.maxConnections, " visitors created for ", Address(peer));
    });
    codes_[a.code] = a.id;
    CountAllocation(owner, +1);
    allocations_.emplace(a.id, std::move(a));
    ++stats_.allocationsCreated;
}

void RelayServer::RecordFailedJoin(const NetAddress& address) {
    worker_->Run([this, address, now = Now()] {
        limiter_.RecordFailure(address, now);
        return RegistryWorker::Done{};
    });
}

void RelayServer::RefuseJoin(ENetPeer* peer, RelayFrameType request, RelayRefusal reason) {
    RecordFailedJoin(NetAddress::FromIPv4(peer->address.host));
    ++stats_.failedJoins;
    Note(RelayLogKind::JoinRefused,
         [&] { return Str("relay: join from ", Address(peer), " refused: ", RelayRefusalName(reason)); });
    Reply(peer, EncodeRefused(request, reason));
}

void RelayServer::HandleJoin(ENetPeer* peer, const RelayFrame& f) {
    // A code this relay holds needs no lookup; any other does, in a fleet.
    const bool lookUp = registry_->Shared() && IsWellFormedJoinCode(f.code) && !codes_.contains(f.code);
    const bool queued = worker_->Run(
        [this, peer, incarnation = State(peer).incarnation, code = f.code, lookUp, address = NetAddress::FromIPv4(peer->address.host), now = Now()] {
            const JoinVerdict verdict = limiter_.Check(address, now);
            std::optional<std::optional<CodeHolder>> found;
            if (verdict == JoinVerdict::Allowed && lookUp) found = registry_->FindCode(code);
            return ForPeer(peer, incarnation, [this, peer, code, verdict, found] { FinishJoin(peer, code, verdict, found); });
        });
    if (!queued) RefuseUnavailable(peer, RelayFrameType::JoinByCode);
}

void RelayServer::FinishJoin(ENetPeer* peer, const std::string& code, JoinVerdict verdict,
                             const std::optional<std::optional<CodeHolder>>& found) {
    const RelayFrameType request = RelayFrameType::JoinByCode;
    // Checked before the code, so a blocked address learns nothing about codes.
    switch (verdict) {
    case JoinVerdict::Allowed:
        break;
    case JoinVerdict::Limited:
        ++stats_.refusedForLimit;
        Warn(RelayLogKind::JoinLimited,
             [&] { return Str("relay: too many failed joins from ", Address(peer), "; refused"); });
        Reply(peer, EncodeRefused(request, RelayRefusal::TooManyAttempts));
        return;
    case JoinVerdict::Unavailable:
        return RefuseUnavailable(peer, request);
    }
    if (!IsWellFormedJoinCode(code)) return RefuseJoin(peer, request, RelayRefusal::Malformed);
    auto c = codes_.find(code);
    if (c == codes_.end()) {
        if (!registry_->Shared()) return RefuseJoin(peer, request, RelayRefusal::NotFound);
        // Looked up on the worker; an allocation closed meanwhile is simply not found.
        if (!found) return RefuseUnavailable(peer, request);
        // A claim naming this relay without an allocation here is one it lost in a restart.
        if (!*found || (*found)->relay == self_) return RefuseJoin(peer, request, RelayRefusal::NotFound);
        auto endpoint = (*found)->relay;
        auto colon = endpoint.rfind(':');
        int port = colon == std::string::npos ? 0 : std::atoi(endpoint.c_str() + colon + 1);
        if (port <= 0 || port > 65535) return RefuseJoin(peer, request, RelayRefusal::NotFound);
        ++stats_.redirects;
        Reply(peer, EncodeRedirect(endpoint.substr(0, colon), uint16_t(port)));
        return;
    }
    Allocation& a = allocations_.at(c->second);
    if (!a.host) return RefuseJoin(peer, request, RelayRefusal::NotFound);
    uint64_t now = Now();
    std::erase_if(a.pending, [now](const PendingVisitor& p) { return p.expiresMs <= now; });
    if (int(a.visitors.size() + a.away.size() + a.pending.size()) >= a.maxConnections) {
        Note(RelayLogKind::JoinRefused,
             [&] { return Str("relay: join from ", Address(peer), " refused: allocation ", a.id, " is full"); });
        Reply(peer, EncodeRefused(request, RelayRefusal::Full));
        return;
    }
    PendingVisitor p{RandomToken(), now + options_.visitorTokenMs};
    Reply(peer, EncodeJoinAccepted(a.id, p.token));
    a.pending.push_back(p);
}

void RelayServer::HandleBind(ENetPeer* peer, const RelayFrame& f) {
    const bool queued = worker_->Run([this, peer, incarnation = State(peer).incarnation, id = f.allocationId, token = f.token,
                                      address = NetAddress::FromIPv4(peer->address.host), now = Now()] {
        const JoinVerdict verdict = limiter_.Check(address, now);
        return ForPeer(peer, incarnation, [this, peer, id, token, verdict] { FinishBind(peer, id, token, verdict); });
    });
    if (!queued) FinishBind(peer, f.allocationId, f.token, JoinVerdict::Unavailable);
}

void RelayServer::FinishBind(ENetPeer* peer, uint64_t allocationId, const RelayToken& token, JoinVerdict verdict) {
    const RelayFrameType request = RelayFrameType::Bind;
    // A registry out of reach does not stop a visitor that already holds a token: the games this
    // relay carries keep going.
    if (verdict == JoinVerdict::Limited) {
        ++stats_.refusedForLimit;
        Reply(peer, EncodeRefused(request, RelayRefusal::TooManyAttempts));
        return;
    }
    auto it = allocations_.find(allocationId);
    if (it == allocations_.end()) return RefuseJoin(peer, request, RelayRefusal::NotFound);
    Allocation& a = it->second;
    PeerState& s = State(peer);
    if (sodium_memcmp(a.hostToken.data(), token.data(), kRelayTokenSize) == 0) {
        if (a.host == peer) return RefuseJoin(peer, request, RelayRefusal::BadToken);
        if (a.hostBound) return BindHostAgain(peer, a);
        a.host = peer;
        a.hostBound = true;
        s.role = Role::Host;
        s.allocationId = a.id;
        Bound(peer, RelayRole::Host, 0, a.maxConnections);
        Note(RelayLogKind::Allocation,
             [&] { return Str("relay: host of allocation ", a.id, " attached from ", Address(peer)); });
        return;
    }
    if (BindVisitorAgain(peer, a, token)) return;
    uint64_t now = Now();
    auto p = std::find_if(a.pending.begin(), a.pending.end(), [&](const PendingVisitor& v) {
        return v.expiresMs > now && sodium_memcmp(v.token.data(), token.data(), kRelayTokenSize) == 0;
    });
    if (p == a.pending.end()) return RefuseJoin(peer, request, RelayRefusal::BadToken);
    a.pending.erase(p);
    if (!a.host) return RefuseJoin(peer, request, RelayRefusal::NotFound);
    if (int(a.visitors.size() + a.away.size()) >= a.maxConnections) {
        Reply(peer, EncodeRefused(request, RelayRefusal::Full));
        return;
    }
    uint32_t id = a.nextConnectionId++;
    a.visitors[id] = peer;
    a.visitorTokens[id] = token;
    s.role = Role::Visitor;
    s.allocationId = a.id;
    s.connectionId = id;
    s.bucket = TokenBucket(options_.visitorMessagesPerSecond, options_.visitorBurst);
    Bound(peer, RelayRole::Visitor, id, a.maxConnections);
    Reply(a.host, EncodePeerEvent(RelayFrameType::PeerJoined, id));
    Note(RelayLogKind::Allocation,
         [&] { return Str("relay: visitor ", id, " joined allocation ", a.id, " from ", Address(peer)); });
}

// A bound peer gets a fresh key for its forwarded datagrams; its slot is what it names in them.
void RelayServer::Bound(ENetPeer* peer, RelayRole role, uint32_t connectionId, int maxConnections) {
    enet_peer_timeout(peer, 0, 0, kRelayLinkTimeoutMs);
    PeerState& s = State(peer);
    s.forwardKey = NewForwardKey();
    s.forwardCounters = ReplayWindow{};
    s.dataAddress = {};
    Reply(peer, EncodeBindAccepted(role, connectionId, uint8_t(maxConnections), forward_.Port(),
                                   uint16_t(peer - host_->peers), s.forwardKey));
}

void RelayServer::HandleKick(ENetPeer* peer, const RelayFrame& f) {
    auto it = allocations_.find(State(peer).allocationId);
    if (it == allocations_.end()) return;
    it->second.visitorTokens.erase(f.connectionId);
    if (it->second.away.erase(f.connectionId) > 0) return; // it cannot come back now
    auto v = it->second.visitors.find(f.connectionId);
    if (v == it->second.visitors.end()) return;
    ENetPeer* visitor = v->second;
    it->second.visitors.erase(v);
    Reply(visitor, EncodeHostLeft());
    State(visitor).role = Role::Closing;
    enet_peer_disconnect_later(visitor, 0);
    flushDue_ = true;
    Note(RelayLogKind::Allocation,
         [&] { return Str("relay: host of allocation ", it->first, " removed visitor ", f.connectionId); });
}

void RelayServer::OnDisconnect(ENetPeer* peer, uint32_t data) {
    CountConnection(peer->address.host, -1);
    PeerState& s = State(peer);
    const bool onPurpose = data == kRelayLeaveOnPurpose;
    auto alloc = allocations_.find(s.allocationId);
    if (s.role == Role::Host && !onPurpose && alloc != allocations_.end() && options_.reconnectWindowMs > 0) {
        HostAway(alloc->second);
    } else if (s.role == Role::Host) {
        CloseAllocation(s.allocationId, "the host left");
    } else if (s.role == Role::Visitor && !onPurpose && alloc != allocations_.end() && options_.reconnectWindowMs > 0 &&
               alloc->second.visitorTokens.count(s.connectionId)) {
        Allocation& a = alloc->second;
        a.visitors.erase(s.connectionId);
        a.away[s.connectionId] = AwayVisitor{a.visitorTokens[s.connectionId], Now()};
        Note(RelayLogKind::Allocation,
             [&] { return Str("relay: visitor ", s.connectionId, " of allocation ", a.id, " timed out; kept for its return"); });
    } else if (s.role == Role::Visitor) {
        auto it = allocations_.find(s.allocationId);
        if (it != allocations_.end()) {
            it->second.visitors.erase(s.connectionId);
            it->second.visitorTokens.erase(s.connectionId);
            if (it->second.host)
                Reply(it->second.host, EncodePeerEvent(RelayFrameType::PeerLeft, s.connectionId));
            Note(RelayLogKind::Allocation,
                 [&] { return Str("relay: visitor ", s.connectionId, " left allocation ", it->first); });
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
        flushDue_ = true;
    }
    if (a.host && State(a.host).role == Role::Host) {
        State(a.host).role = Role::Closing;
        enet_peer_disconnect_later(a.host, 0);
        flushDue_ = true;
    }
    Note(RelayLogKind::Allocation, [&] { return Str("relay: allocation ", id, " closed: ", why); });
    ReleaseCode(a.code, id);
    codes_.erase(a.code);
    CountAllocation(a.owner, -1);
    allocations_.erase(it);
    ++stats_.allocationsClosed;
}

// The registry forgets a code it is not reminded of, so a relay that died takes its codes with it;
// a registry that restarted empty learns them again here.
void RelayServer::KeepCodes(uint64_t now) {
    if (keeping_) return; // the last round is still out (a slow store)
    struct Item {
        uint64_t id;
        std::string code;
        uint64_t ttl;
        bool due;
    };
    std::vector<Item> items;
    if (registry_->Shared()) {
        for (auto& [id, a] : allocations_) {
            const uint64_t ttl = a.hostBound ? kKeepForMs : std::max<uint64_t>(1, a.createdMs + options_.unusedAllocationMs - now);
            items.push_back({id, a.code, ttl, a.keepFailed || now - a.keptMs >= kKeepEveryMs});
        }
    }
    keeping_ = true;
    const bool queued = worker_->Run([this, items = std::move(items), now] {
        registry_->Maintain(now);
        const bool reconnected = registry_->Generation() != registryGeneration_;
        registryGeneration_ = registry_->Generation();
        std::vector<std::pair<uint64_t, bool>> kept;
        for (const Item& i : items)
            if (i.due || reconnected) kept.emplace_back(i.id, registry_->KeepCode(i.code, {self_, i.id}, i.ttl));
        return RegistryWorker::Done([this, now, kept = std::move(kept)] { KeptCodes(now, kept); });
    });
    if (!queued) keeping_ = false;
}

void RelayServer::KeptCodes(uint64_t now, const std::vector<std::pair<uint64_t, bool>>& kept) {
    keeping_ = false;
    for (const auto& [id, ok] : kept) {
        auto it = allocations_.find(id);
        if (it == allocations_.end()) continue;
        Allocation& a = it->second;
        if (ok) a.keptMs = now;
        if (!ok && !a.keepFailed)
            Warn(RelayLogKind::Registry,
                 [&] { return Str("relay: the registry did not confirm the code of allocation ", id, "; retrying"); });
        a.keepFailed = !ok;
    }
}

void RelayServer::DropHalfOpen(uint64_t now) {
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& p = host_->peers[i];
        PeerState& s = peers_[i];
        if (!HalfOpen(p)) {
            s.halfOpenSinceMs = 0;
            continue;
        }
        if (s.halfOpenSinceMs == 0) {
            s.halfOpenSinceMs = now;
        } else if (now - s.halfOpenSinceMs >= options_.halfOpenMs) {
            ++stats_.halfOpenDropped;
            CountConnection(p.address.host, -1);
            enet_peer_reset(&p);
            s = PeerState{};
        }
    }
}

void RelayServer::Maintain() {
    uint64_t now = Now();
    lastMaintainMs_ = now;
    std::vector<uint64_t> unused;
    for (auto& [id, a] : allocations_) {
        if (!a.hostBound && now - a.createdMs >= options_.unusedAllocationMs) unused.push_back(id);
        std::erase_if(a.pending, [now](const PendingVisitor& p) { return p.expiresMs <= now; });
    }
    for (uint64_t id : unused)
        CloseAllocation(id, "no host attached in time");
    ExpireAway(now);
    KeepCodes(now);
    for (size_t i = 0; i < peers_.size(); ++i) {
        PeerState& s = peers_[i];
        if (s.connected && s.role == Role::None && now - s.connectedAtMs >= options_.unboundPeerMs) {
            s.role = Role::Closing;
            Note(RelayLogKind::Allocation,
                 [&] { return Str("relay: closing ", Address(&host_->peers[i]), ": connected but never bound"); });
            enet_peer_disconnect(&host_->peers[i], 0);
            flushDue_ = true;
        }
    }
    DropHalfOpen(now);
    RecountConnections();
}

// --- the reconnect window ------------------------------------------------------------------------

size_t RelayServer::HostsAway() const {
    return size_t(std::count_if(allocations_.begin(), allocations_.end(),
                                [](const auto& kv) { return kv.second.hostAwaySinceMs != 0; }));
}

size_t RelayServer::VisitorsAway() const {
    size_t n = 0;
    for (const auto& [id, a] : allocations_)
        n += a.away.size();
    return n;
}

// A host whose connection timed out (a phone losing its network) keeps its game: the visitors stay
// connected and are told to wait, and the host may bind again with its token for a while.
void RelayServer::HostAway(Allocation& a) {
    a.host = nullptr;
    a.hostAwaySinceMs = std::max<uint64_t>(1, Now());
    for (auto& [connectionId, visitor] : a.visitors)
        Reply(visitor, EncodeHostAway());
    Note(RelayLogKind::Allocation, [&] {
        return Str("relay: the host of allocation ", a.id, " timed out; its visitors wait up to ",
                   options_.reconnectWindowMs / 1000, " s for it");
    });
}

// The connection a host or visitor used before it bound again is closed without ending anything.
void RelayServer::Replaced(ENetPeer* old) {
    State(old).role = Role::Closing;
    enet_peer_disconnect(old, 0);
    flushDue_ = true;
}

void RelayServer::BindHostAgain(ENetPeer* peer, Allocation& a) {
    // The relay may not have seen the old connection time out yet; the token says who this is.
    if (a.host) Replaced(a.host);
    const bool wasAway = a.hostAwaySinceMs != 0;
    a.host = peer;
    a.hostAwaySinceMs = 0;
    PeerState& s = State(peer);
    s.role = Role::Host;
    s.allocationId = a.id;
    Bound(peer, RelayRole::Host, 0, a.maxConnections);
    for (uint32_t id : a.leftWhileHostAway)
        Reply(peer, EncodePeerEvent(RelayFrameType::PeerLeft, id));
    a.leftWhileHostAway.clear();
    if (wasAway)
        for (auto& [connectionId, visitor] : a.visitors)
            Reply(visitor, EncodeHostBack());
    Note(RelayLogKind::Allocation,
         [&] { return Str("relay: host of allocation ", a.id, " came back from ", Address(peer)); });
}

bool RelayServer::BindVisitorAgain(ENetPeer* peer, Allocation& a, const RelayToken& token) {
    auto known = std::find_if(a.visitorTokens.begin(), a.visitorTokens.end(), [&](const auto& kv) {
        return sodium_memcmp(kv.second.data(), token.data(), kRelayTokenSize) == 0;
    });
    if (known == a.visitorTokens.end()) return false;
    const uint32_t id = known->first;
    auto present = a.visitors.find(id);
    if (present != a.visitors.end() && present->second == peer) {
        RefuseJoin(peer, RelayFrameType::Bind, RelayRefusal::BadToken);
        return true;
    }
    if (present != a.visitors.end()) Replaced(present->second);
    a.away.erase(id);
    a.visitors[id] = peer;
    PeerState& s = State(peer);
    s.role = Role::Visitor;
    s.allocationId = a.id;
    s.connectionId = id;
    s.bucket = TokenBucket(options_.visitorMessagesPerSecond, options_.visitorBurst);
    Bound(peer, RelayRole::Visitor, id, a.maxConnections);
    if (!a.host) Reply(peer, EncodeHostAway());
    Note(RelayLogKind::Allocation,
         [&] { return Str("relay: visitor ", id, " of allocation ", a.id, " came back from ", Address(peer)); });
    return true;
}

// Whoever did not come back within the window is gone: a host's game ends for its visitors, a
// visitor's place is freed and its host told (when the host is back itself).
void RelayServer::ExpireAway(uint64_t now) {
    std::vector<uint64_t> hostsGone;
    for (auto& [id, a] : allocations_) {
        if (a.hostAwaySinceMs != 0 && now - a.hostAwaySinceMs >= options_.reconnectWindowMs) hostsGone.push_back(id);
        for (auto it = a.away.begin(); it != a.away.end();) {
            if (now - it->second.sinceMs < options_.reconnectWindowMs) {
                ++it;
                continue;
            }
            a.visitorTokens.erase(it->first);
            if (a.host)
                Reply(a.host, EncodePeerEvent(RelayFrameType::PeerLeft, it->first));
            else
                a.leftWhileHostAway.push_back(it->first);
            Note(RelayLogKind::Allocation,
                 [&] { return Str("relay: visitor ", it->first, " did not come back to allocation ", a.id); });
            it = a.away.erase(it);
        }
    }
    for (uint64_t id : hostsGone)
        CloseAllocation(id, "the host did not come back in time");
}

} // namespace bramble
