// Network figures on loopback: round trips (raw UDP, ENet direct, through the relay) and the relay's
// CPU cost per forwarded datagram. Prints figures and ratios; never fails on speed.
#include "engine/core/Log.h"
#include "engine/net/enet/DeviceIdentity.h"
#include "engine/net/enet/RelayTransport.h"
#include "engine/net/enet/ForwardMac.h"
#include "engine/net/enet/SecureSession.h"
#include "engine/net/relaywire/ReliableChannel.h"
#include "engine/net/relaywire/RelayFrame.h"
#include "relay/RelayServer.h"
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <enet/enet.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <pthread.h>
#include <sodium.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace bramble;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The payload alone; headers, sealing and MACs come on top of it, depending on the path measured.
constexpr size_t kMessageSize = 32;
// Every round-trip loop runs this many extra rounds first and leaves them out, so cold caches and
// first-time set-up do not reach the median or the p99.
constexpr int kWarmup = 500;

// Counts only the calling thread's CPU time, so it has to be called on the thread being measured.
// This is why RelayThread takes its samples inside its own loop.
double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The clock's zero point is arbitrary, so only differences between two readings mean anything.
double NowUs() {
    return std::chrono::duration<double, std::micro>(SteadyClock::now().time_since_epoch()).count();
}

// Cores the round-trip threads are pinned to (the asking end, the answering end, the relay), or
// none: on a shared machine the scheduler moving a polling thread is most of the p99.
struct Pinning {
    // A negative number leaves that thread unpinned.
    int asker = -1, answerer = -1, relay = -1;
};
// Written by main before it starts any thread and only read afterwards, so it needs no lock.
Pinning g_pin;

void PinTo(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Pins this thread for the lifetime of the object and lets it run anywhere again afterwards.
class PinnedHere {
public:
    // The old mask is saved before the thread is pinned, since main's thread goes on to other
    // measurements. On Linux a thread started while this object lives inherits the narrowed mask,
    // so the answering threads call PinTo for themselves.
    explicit PinnedHere(int cpu) : active_(cpu >= 0) {
        if (active_) pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
        PinTo(cpu);
    }
    ~PinnedHere() {
        // Restores the saved mask only if one was taken; without pinning before_ is still all
        // zero, which is no usable mask.
        if (active_) pthread_setaffinity_np(pthread_self(), sizeof before_, &before_);
    }

private:
    bool active_;
    cpu_set_t before_{};
};

struct Stats {
    double median = 0, p99 = 0;
};
// Takes a copy because it sorts. With 20,000 samples the median is entry 10,000 and the p99 entry
// 19,800. An empty list, which is how a failed measurement reports itself, gives zeros.
Stats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// Opens a loopback socket on a port the system picks, since the zeroed address asks for port 0,
// and reads the real port back into bound so that the other end can be told. The caller closes the
// socket.
int UdpSocket(sockaddr_in& bound) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof bound;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
    return s;
}

// Round trips of a bare message from client to `to`, which sends it back, busy-polling.
std::vector<double> AskRaw(int client, const sockaddr_in& to, int rounds) {
    // One message is under way at a time, and the wait has no deadline, so the answering thread
    // must be running and must return each datagram.
    std::vector<double> rtt;
    char msg[kMessageSize] = {1}, buf[2048];
    for (int i = 0; i < rounds + kWarmup; ++i) {
        double t0 = NowUs();
        sendto(client, msg, sizeof msg, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // MSG_DONTWAIT makes recv return at once when nothing is there, so this spins and no
        // wake-up time enters the figure.
        while (recv(client, buf, sizeof buf, MSG_DONTWAIT) <= 0) {
        }
        if (i >= kWarmup) rtt.push_back(NowUs() - t0);
    }
    return rtt;
}

// Both ends busy-poll, as every measurement here does, so the figures compare the paths and not
// how fast a sleeping thread wakes.
std::vector<double> RawUdpRoundTrips(int rounds) {
    sockaddr_in echoAddr{}, clientAddr{};
    int echo = UdpSocket(echoAddr);
    int client = UdpSocket(clientAddr);
    std::atomic<bool> stop{false};
    PinnedHere pinned(g_pin.asker);
    std::thread echoThread([&] {
        PinTo(g_pin.answerer);
        char buf[2048];
        while (!stop) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n =
                recvfrom(echo, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
            // The reply goes to whatever address the datagram came from, so the echo side needs no
            // knowledge of the client.
            if (n > 0) sendto(echo, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    std::vector<double> rtt = AskRaw(client, echoAddr, rounds);
    // The thread has to be joined before the sockets close, or it would go on polling a descriptor
    // that is no longer its own.
    stop = true;
    echoThread.join();
    close(echo);
    close(client);
    return rtt;
}

// flags: ENET_PACKET_FLAG_RELIABLE as calls and spawns go, or ENET_PACKET_FLAG_UNSEQUENCED as
// replicated state may (a lost one is superseded by the next); a lost round is not counted.
std::vector<double> EnetRoundTrips(int rounds, uint32_t flags) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    // Port 0 lets the system choose, and the address is read back from the host's socket for the
    // client to connect to.
    a.port = 0;
    ENetHost* server = enet_host_create(&a, 4, 1, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(server->socket, &bound);
    std::atomic<bool> stop{false};
    // From here on only this thread services the server host until it is joined, as an ENet host
    // must not be used from two threads at once.
    std::thread echoThread([&] {
        ENetEvent ev;
        while (!stop) {
            while (enet_host_service(server, &ev, 0) > 0) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    // Sending hands the packet over to ENet, which frees it when done, so it is
                    // not destroyed here. It keeps the delivery flags it arrived with, so the
                    // answer travels the same way as the question.
                    enet_peer_send(ev.peer, 0, ev.packet); // the same packet goes back
                    // Without the flush the answer would wait for the next service call.
                    enet_host_flush(server);
                }
            }
        }
    });
    ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetPeer* peer = enet_host_connect(client, &bound, 1, 0);
    ENetEvent ev;
    // The connection needs the server's answers, which is why the echo thread is started before
    // this loop.
    while (!(enet_host_service(client, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT)) {
    }
    std::vector<double> rtt;
    uint8_t msg[kMessageSize] = {1};
    for (int i = 0; i < rounds + kWarmup; ++i) {
        double t0 = NowUs();
        enet_peer_send(peer, 0, enet_packet_create(msg, sizeof msg, flags));
        enet_host_flush(client);
        bool got = false;
        // A round is given up after 50 ms, which an unsequenced packet needs as it is not sent
        // again. The next round then starts with a new packet.
        while (!got && NowUs() - t0 < 50000) {
            if (enet_host_service(client, &ev, 0) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
                got = true;
                // Here the received packet belongs to the caller and goes no further, so it must
                // be destroyed.
                enet_packet_destroy(ev.packet);
            }
        }
        if (got && i >= kWarmup) rtt.push_back(NowUs() - t0);
    }
    // The echo thread has to end before its host is destroyed. The disconnect does not wait for an
    // answer, as nobody services the server any more.
    stop = true;
    echoThread.join();
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(client);
    enet_host_destroy(server);
    return rtt;
}

// The ends' own stack without the relay: a reliable channel and an encrypted session per side over
// two UDP sockets, exactly as the transports run them. What the relay adds is measured against this.
std::vector<double> DirectRoundTrips(int rounds) {
    auto id = std::shared_ptr<DeviceIdentity>(DeviceIdentity::CreateEphemeral());
    SecureSession visitor(SecureSession::Role::Visitor, *id), host(SecureSession::Role::Host, *id);
    std::vector<uint8_t> ack;
    std::string why;
    // The handshake is done in memory, with the hello and its acknowledgement passed directly, so
    // only sealed traffic crosses the sockets. A failure returns an empty list, which shows up as
    // zeros.
    if (!host.AcceptHello(visitor.MakeHello(), ack, why) || !visitor.AcceptHelloAck(ack, why)) return {};
    ReliableChannel visitorChannel, hostChannel;
    sockaddr_in hostAddr{}, visitorAddr{};
    int hs = UdpSocket(hostAddr);
    int vs = UdpSocket(visitorAddr);
    // The channels take whole milliseconds, so 1,999 us becomes 1.
    auto nowMs = [] { return uint64_t(NowUs() / 1000); };
    std::atomic<bool> stop{false};
    PinnedHere pinned(g_pin.asker);
    // After the handshake the host's session and channel belong to this thread, and the visitor's
    // to the calling one. Neither is shared, so no locks are needed.
    std::thread echo([&] {
        PinTo(g_pin.answerer);
        std::vector<uint8_t> buf(2048), plain, sealed;
        std::vector<std::vector<uint8_t>> got;
        while (!stop) {
            ssize_t n = recv(hs, buf.data(), buf.size(), MSG_DONTWAIT);
            if (n <= 0) continue;
            // Only a datagram that opens correctly reaches the channel; anything else is skipped.
            if (host.Open({buf.data(), size_t(n)}, plain) != SecureSession::OpenResult::Ok) continue;
            got.clear();
            // One datagram may complete no message or several. Every message that came out is
            // queued as an answer, and a single Flush then passes the outgoing datagrams to the
            // callback, which seals and sends them.
            hostChannel.Receive(plain, nowMs(), got);
            for (auto& m : got)
                hostChannel.Send(m);
            hostChannel.Flush(nowMs(), [&](std::span<const uint8_t> d) {
                host.Seal(d, sealed);
                sendto(hs, sealed.data(), sealed.size(), 0, reinterpret_cast<sockaddr*>(&visitorAddr), sizeof visitorAddr);
            });
        }
    });
    std::vector<double> rtt;
    std::vector<uint8_t> msg(kMessageSize, 1), buf(2048), plain, sealed;
    std::vector<std::vector<uint8_t>> got;
    for (int i = 0; i < rounds + kWarmup; ++i) {
        double t0 = NowUs();
        visitorChannel.Send(msg);
        // This is the full way out for a message: queued in the channel, cut into datagrams by
        // Flush, sealed by the session and sent on the raw socket.
        visitorChannel.Flush(nowMs(), [&](std::span<const uint8_t> d) {
            visitor.Seal(d, sealed);
            sendto(vs, sealed.data(), sealed.size(), 0, reinterpret_cast<sockaddr*>(&hostAddr), sizeof hostAddr);
        });
        got.clear();
        // The round ends when a whole message has arrived. A datagram that brings none, or does
        // not open, leaves got empty and the wait goes on.
        while (got.empty()) {
            ssize_t n = recv(vs, buf.data(), buf.size(), MSG_DONTWAIT);
            if (n <= 0) continue;
            if (visitor.Open({buf.data(), size_t(n)}, plain) == SecureSession::OpenResult::Ok)
                visitorChannel.Receive(plain, nowMs(), got);
        }
        if (i >= kWarmup) rtt.push_back(NowUs() - t0);
    }
    stop = true;
    echo.join();
    close(hs);
    close(vs);
    return rtt;
}

// A relay on its own thread; spin = busy-poll, otherwise it sleeps in the socket wait as the relay
// executable does.
class RelayThread {
public:
    // Starts the server on the calling thread and only then the loop, so Port() can be asked as
    // soon as the object exists. With spin the loop never waits in Step; without it each Step gets
    // a wait of 1.
    explicit RelayThread(bool spin, size_t maxPeers, int cpu = -1, uint32_t gatherUs = 0, uint32_t spinUs = 0) {
        log_.SetEcho(false);
        RelayServerOptions o;
        o.maxPeers = maxPeers;
        o.visitorMessagesPerSecond = 1e9; // the benchmark measures speed, not the limit
        o.visitorBurst = 1e9;
        o.gatherUs = gatherUs;
        o.spinUs = spinUs;
        // Every game here comes from 127.0.0.1; the per-address shares are for strangers.
        o.maxConnectionsPerAddress = o.maxConnectionsPerPrefix = int(maxPeers);
        o.maxAllocationsPerAddress = o.maxAllocationsPerPrefix = int(maxPeers);
        server_ = std::make_unique<RelayServer>(log_, o);
        std::string error;
        if (!server_->Start(error)) std::fprintf(stderr, "relay: %s\n", error.c_str());
        // The lambda uses server_ and the atomics through this, so the object must stay where it
        // is while the thread runs.
        thread_ = std::thread([this, spin, cpu] {
            pthread_setname_np(pthread_self(), "relay");
            PinTo(cpu);
            double c0 = ThreadCpuUs();
            while (!stop_) {
                server_->Step(spin ? 0 : 1);
                // exchange takes the request and clears it in one step, so one request gives one
                // sample.
                if (measure_.exchange(false)) {
                    cpuAtMark_ = ThreadCpuUs() - c0;
                    forwardedAtMark_ = server_->GetStats().forwarded;
                    // Set last: the two plain values before it are published by this atomic store,
                    // and Sample reads them only after seeing it.
                    marked_ = true;
                }
            }
        });
    }
    // The thread is stopped and joined first, because the members are destroyed after this body
    // and the loop still uses server_.
    ~RelayThread() {
        stop_ = true;
        thread_.join();
    }
    uint16_t Port() const { return server_->Port(); }
    // The relay thread's CPU time and forwarded count, sampled on its own thread.
    std::pair<double, uint64_t> Sample() {
        // marked_ must be cleared before the request is raised. The other way round, a quick
        // answer could be wiped out and the wait below would not end. Only one thread may ask at a
        // time.
        marked_ = false;
        measure_ = true;
        while (!marked_)
            std::this_thread::yield();
        // Both values count from the start of the relay's thread, so callers take two samples and
        // use the difference.
        return {cpuAtMark_, forwardedAtMark_};
    }

private:
    // Declared before server_, which is built with it, so the log is destroyed after the server.
    Log log_;
    std::unique_ptr<RelayServer> server_;
    std::thread thread_;
    std::atomic<bool> stop_{false}, measure_{false}, marked_{false};
    double cpuAtMark_ = 0;
    uint64_t forwardedAtMark_ = 0;
};

// Creates an allocation over a raw relay link and returns the relay data for a host and visitors.
struct Allocation {
    uint64_t id = 0;
    std::string code;
    RelayToken hostToken{};
};

std::optional<RelayFrame> Request(uint16_t port, const std::vector<uint8_t>& frame,
                                  std::vector<uint8_t>& keep) {
    // Opens a link for a single exchange: it sends the frame once connected and returns the first
    // frame that comes back. No answer within 3 seconds gives nullopt.
    RelayLink link;
    std::string error;
    if (!link.Connect({"127.0.0.1", port}, error)) return std::nullopt;
    std::vector<RelayLink::Event> events;
    auto end = SteadyClock::now() + std::chrono::seconds(3);
    while (SteadyClock::now() < end) {
        events.clear();
        link.Service(events);
        for (auto& e : events) {
            // The frame waits for the Connected event, since Connect only begins the connection.
            if (e.kind == RelayLink::Event::Kind::Connected) link.Send(frame);
            if (e.kind == RelayLink::Event::Kind::Frame) {
                // The bytes are moved into the caller's buffer before decoding, so they outlive
                // the link and its events. Callers copy what they still need before a later
                // request overwrites the buffer.
                keep = e.frame;
                return DecodeRelayFrame(keep);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return std::nullopt;
}

// visitorPeers holds the host's own ids for the visitors, taken from its Connected events. They
// are what the host needs to send to them.
struct Game {
    std::unique_ptr<RelayTransport> host;
    std::vector<std::unique_ptr<RelayTransport>> visitors;
    std::vector<PeerId> visitorPeers;
};

// Asks the relay for an allocation, starts the host on it, lets the visitors join by code one
// after another, and then collects their peer ids from the host's events. The caller's thread
// polls all the ends itself.
bool MakeGame(Log& log, std::shared_ptr<DeviceIdentity> id, uint16_t port, int visitors, Game& g) {
    std::vector<uint8_t> keep;
    auto created = Request(port, EncodeCreateAllocation(uint8_t(visitors)), keep);
    if (!created || created->type != RelayFrameType::AllocationCreated) return false;
    RelayTransportConfig hc;
    hc.relay = {"127.0.0.1", port};
    hc.allocationId = created->allocationId;
    hc.token = created->token;
    hc.host = true;
    g.host = std::make_unique<RelayTransport>(log, id, hc);
    std::string error;
    g.host->StartHost(error);
    std::vector<TransportEvent> events;
    // One deadline of 3 seconds covers all the polling below, for the host and all the visitors
    // together. If the host uses it up, the first visitor cannot connect and the function returns
    // false.
    auto end = SteadyClock::now() + std::chrono::seconds(3);
    while (g.host->GetState() != RelayTransport::State::Ready && SteadyClock::now() < end)
        g.host->Poll(events);
    // Copied out because each join request reuses the buffer the answer was decoded from.
    std::string code = created->code;
    for (int i = 0; i < visitors; ++i) {
        auto joined = Request(port, EncodeJoinByCode(code), keep);
        if (!joined || joined->type != RelayFrameType::JoinAccepted) return false;
        // A visitor uses the same relay and allocation as the host, and differs by its own token
        // and the host flag.
        RelayTransportConfig vc = hc;
        vc.token = joined->token;
        vc.host = false;
        auto v = std::make_unique<RelayTransport>(log, id, vc);
        v->StartClient(error);
        std::vector<TransportEvent> vevents;
        bool connected = false;
        while (!connected && SteadyClock::now() < end) {
            v->Poll(vevents);
            // The host must be polled along with the visitor: both live on this thread, and the
            // connection cannot complete unless both ends get their turn.
            g.host->Poll(events);
            for (auto& e : vevents)
                connected |= e.kind == TransportEvent::Kind::Connected;
        }
        if (!connected) return false;
        g.visitors.push_back(std::move(v));
    }
    // The host's events piled up while the visitors joined; its Connected ones name the visitors.
    while (SteadyClock::now() < end) {
        g.host->Poll(events);
        // events is never cleared and keeps growing, so the list of peers is rebuilt from the
        // start on each pass. Adding to the old list would count the same visitor again.
        g.visitorPeers.clear();
        for (auto& e : events)
            if (e.kind == TransportEvent::Kind::Connected) g.visitorPeers.push_back(e.peer);
        if (g.visitorPeers.size() == size_t(visitors)) break;
    }
    return g.visitorPeers.size() == size_t(visitors);
}

// unsequenced: both ways on the unreliable lane, as moving state goes; a lost round is not counted.
// spinUs: a sleeping relay's spin window after traffic.
std::vector<double> RelayRoundTrips(int rounds, bool spinRelay, bool unsequenced = false, uint32_t spinUs = 0) {
    // Declared first, so it is destroyed last and the relay is still there when the transports
    // close. It also starts before this thread is pinned, so it does not inherit the asker's core.
    RelayThread relay(spinRelay, 16, g_pin.relay, 0, spinUs);
    Log log;
    log.SetEcho(false);
    auto id = std::shared_ptr<DeviceIdentity>(DeviceIdentity::CreateEphemeral());
    Game g;
    if (!MakeGame(log, id, relay.Port(), 1, g)) {
        std::fprintf(stderr, "relay game did not start\n");
        return {};
    }
    std::atomic<bool> stop{false};
    PinnedHere pinned(g_pin.asker);
    // The host transport was polled by this thread during set-up; from here on only the answering
    // thread touches it, and the asker keeps to the visitor's.
    std::thread hostThread([&] {
        PinTo(g_pin.answerer);
        std::vector<TransportEvent> events;
        while (!stop) {
            events.clear();
            g.host->Poll(events);
            for (auto& e : events) {
                if (e.kind != TransportEvent::Kind::Data) continue;
                // The answer takes the same lane as the question, so an unsequenced round is
                // unsequenced in both directions.
                if (unsequenced)
                    g.host->SendUnsequenced(e.peer, e.data);
                else
                    g.host->Send(e.peer, e.data);
            }
        }
    });
    std::vector<double> rtt;
    std::vector<uint8_t> msg(kMessageSize, 1);
    std::vector<TransportEvent> events;
    RelayTransport& v = *g.visitors[0];
    // Of main's calls only the plain sleeping one meets this condition, so the line appears once
    // per run.
    if (!unsequenced && !spinRelay && spinUs == 0) {
        // What an end's poll costs when nothing came: each round trip waits on it on both ends.
        const double t0 = NowUs();
        for (int i = 0; i < 20000; ++i) {
            events.clear();
            v.Poll(events);
        }
        std::printf("  an empty poll of the relay transport: %.2f us\n", (NowUs() - t0) / 20000);
    }
    for (int i = 0; i < rounds + kWarmup; ++i) {
        // The number wraps at 256, so round 300 carries 44. That is enough to tell an answer from
        // those of the rounds just before it.
        msg[0] = uint8_t(i); // an answer to a lost round is not taken for this one's
        double t0 = NowUs();
        if (unsequenced)
            v.SendUnsequenced(kHostPeer, msg);
        else
            v.Send(kHostPeer, msg);
        bool got = false;
        // Only the unsequenced lane can lose a message for good, so only there is the wait cut off
        // after 50 ms. The reliable lane waits until its answer comes.
        while (!got && (!unsequenced || NowUs() - t0 < 50000)) {
            events.clear();
            v.Poll(events);
            for (auto& e : events)
                got |= e.kind == TransportEvent::Kind::Data && !e.data.empty() && e.data[0] == msg[0];
        }
        if (got && i >= kWarmup) rtt.push_back(NowUs() - t0);
    }
    // The sends of the warm-up count too, so the total lies above rounds when every message took
    // the lane. A lower count means that the figure describes something else.
    if (unsequenced && v.GetStats().sentUnsequenced < uint64_t(rounds))
        std::fprintf(stderr, "the unsequenced round trips did not use the unreliable lane\n");
    stop = true;
    hostThread.join();
    return rtt;
}

// The CPU cost of one send and one receive, the least any forwarder has to spend on a datagram.
// Both sockets are used by this one thread, so its own CPU clock sees both halves.
double RawPairCpuUs(int pairs) {
    sockaddr_in aAddr{}, bAddr{};
    int a = UdpSocket(aAddr);
    int b = UdpSocket(bAddr);
    char msg[kMessageSize + 30] = {1}, buf[2048];
    double c0 = ThreadCpuUs();
    for (int i = 0; i < pairs; ++i) {
        sendto(a, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&bAddr), sizeof bAddr);
        // A blocking read will do: on loopback the datagram just sent is already queued at the
        // other socket.
        recv(b, buf, sizeof buf, 0);
    }
    double us = (ThreadCpuUs() - c0) / pairs;
    close(a);
    close(b);
    return us;
}

// The sessions field is whatever the caller passes on: RelayUnderLoad gives the number of ends,
// the flat-out runs the number of pairs. A run that fails to start returns all zeros.
struct LoadResult {
    double cpuPerForwardUs = 0;
    double relayUtilisation = 0;
    double forwardedPerSecond = 0;
    int sessions = 0;
};

// The relay thread's CPU and forwards over what `during` does.
LoadResult Measure(RelayThread& relay, int sessions, const std::function<void()>& during) {
    // Two samples from the relay's thread enclose the work, so set-up and warm-up before this call
    // do not count.
    auto [cpu0, fwd0] = relay.Sample();
    const double t0 = NowUs();
    during();
    auto [cpu1, fwd1] = relay.Sample();
    const double wall = NowUs() - t0;
    LoadResult r;
    r.sessions = sessions;
    // With 600,000 us of CPU for 300,000 forwards in 3 s of wall time, a forward costs 2 us, the
    // relay uses 0.2 of a core and 100,000 datagrams pass per second. No forwards at all gives 0
    // and not a division by zero.
    r.cpuPerForwardUs = fwd1 > fwd0 ? (cpu1 - cpu0) / double(fwd1 - fwd0) : 0;
    r.relayUtilisation = (cpu1 - cpu0) / wall;
    r.forwardedPerSecond = double(fwd1 - fwd0) / (wall / 1e6);
    return r;
}

// Lets the ends' threads warm up, measures for `seconds`, then stops them.
LoadResult MeasureWhile(RelayThread& relay, int sessions, double seconds, std::atomic<bool>& stop,
                        std::vector<std::thread>& ends) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    LoadResult r = Measure(relay, sessions, [&] { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); });
    // The ends' threads refer to local variables of the caller, so all of them must be joined
    // before this returns.
    stop = true;
    for (auto& e : ends)
        e.join();
    return r;
}

// Many games at once, each visitor and host sending at a game's pace; the relay's own CPU time over
// the forwarded count.
LoadResult RelayUnderLoad(int games, int visitorsPerGame, int messagesPerSecond, double seconds, uint32_t gatherUs,
                          uint32_t spinUs) {
    // Room for every end and 16 links more, as each join also opens a short link of its own. For
    // 32 games of three visitors that is 32 * 4 + 16 = 144.
    RelayThread relay(false, size_t(games * (visitorsPerGame + 1) + 16), -1, gatherUs, spinUs);
    Log log;
    log.SetEcho(false);
    auto id = std::shared_ptr<DeviceIdentity>(DeviceIdentity::CreateEphemeral());
    std::vector<Game> all(static_cast<size_t>(games));
    for (auto& g : all)
        if (!MakeGame(log, id, relay.Port(), visitorsPerGame, g)) {
            std::fprintf(stderr, "load game did not start\n");
            return {};
        }
    std::vector<uint8_t> msg(kMessageSize, 7);
    std::vector<TransportEvent> events;
    // At 60 messages a second a tick is 16,666 us. Rate 0 stands for idle games; the long tick
    // only avoids dividing by zero, as the loop sends nothing then.
    const auto tick = std::chrono::microseconds(messagesPerSecond > 0 ? 1'000'000 / messagesPerSecond : 1'000'000'000);
    auto run = [&](double s) {
        auto end = SteadyClock::now() + std::chrono::duration<double>(s);
        auto next = SteadyClock::now();
        while (SteadyClock::now() < end) {
            if (messagesPerSecond > 0 && SteadyClock::now() >= next) {
                // The next time is counted from the last due time and not from now, so a late pass
                // is made up for and the average rate holds.
                next += tick;
                for (auto& g : all) {
                    // Each tick sends one message each way per visitor. 32 games with three
                    // visitors make 192 messages, or about 11,520 a second at 60 ticks.
                    for (auto& v : g.visitors)
                        v->Send(kHostPeer, msg);
                    for (PeerId p : g.visitorPeers)
                        g.host->Send(p, msg);
                }
            }
            for (auto& g : all) {
                // What arrives is thrown away. The polling is there to keep the transports running
                // and their sockets empty, also when no messages are sent.
                events.clear();
                g.host->Poll(events);
                for (auto& v : g.visitors)
                    v->Poll(events);
            }
        }
    };
    // Half a second at the same pace before the measurement lets the traffic settle after the
    // joins.
    run(0.5);
    return Measure(relay, games * (visitorsPerGame + 1), [&] { run(seconds); });
}

// Sessions sending flat out both ways, their ends spread over a few threads: what the relay forwards
// per second per session, and its CPU per forwarded datagram when it is busy.
LoadResult RelayFlatOut(int sessions, int threads, double seconds) {
    RelayThread relay(false, size_t(sessions * 2 + 16));
    Log log;
    log.SetEcho(false);
    auto id = std::shared_ptr<DeviceIdentity>(DeviceIdentity::CreateEphemeral());
    std::vector<Game> all(static_cast<size_t>(sessions));
    for (auto& g : all)
        if (!MakeGame(log, id, relay.Port(), 1, g)) {
            std::fprintf(stderr, "flat-out game did not start\n");
            return {};
        }
    std::atomic<bool> stop{false};
    std::vector<std::thread> ends;
    for (int t = 0; t < threads; ++t)
        ends.emplace_back([&, t] {
            std::vector<uint8_t> msg(kMessageSize, 3);
            std::vector<TransportEvent> events;
            while (!stop) {
                // Thread t takes every threads-th game, so no game is touched by two threads. With
                // 20 sessions on 8 threads, thread 0 has games 0, 8 and 16, and thread 4 has 4 and
                // 12.
                for (size_t i = size_t(t); i < all.size(); i += size_t(threads)) {
                    Game& g = all[i];
                    // Nobody waits for an answer: each pass queues one message in each direction
                    // and then polls both ends, as fast as the thread can go round.
                    g.visitors[0]->Send(kHostPeer, msg);
                    g.host->Send(g.visitorPeers[0], msg);
                    events.clear();
                    g.host->Poll(events);
                    g.visitors[0]->Poll(events);
                }
            }
        });
    return MeasureWhile(relay, sessions, seconds, stop, ends);
}

// One end of a pair that sends forwarded datagrams straight from its link, no session or channel:
// what the relay alone can forward, with ends too cheap to be the limit.
struct RawEnd {
    // bound is decoded from keep, so both are stored together and live equally long. counter goes
    // up before each datagram, so the first carries 1 and no number is used twice by the same end.
    RelayLink link;
    RelayFrame bound;
    std::vector<uint8_t> keep;
    uint64_t counter = 0;
};

// Connects, presents the allocation and token, and expects BindAccepted as the first frame back.
// Any other frame, or 3 seconds without one, is a failure.
bool BindRawEnd(RawEnd& e, uint16_t port, uint64_t allocationId, const RelayToken& token) {
    std::string error;
    if (!e.link.Connect({"127.0.0.1", port}, error)) return false;
    std::vector<RelayLink::Event> events;
    auto end = SteadyClock::now() + std::chrono::seconds(3);
    while (SteadyClock::now() < end) {
        events.clear();
        e.link.Service(events);
        for (auto& ev : events) {
            if (ev.kind == RelayLink::Event::Kind::Connected) e.link.Send(EncodeBind(allocationId, token));
            if (ev.kind == RelayLink::Event::Kind::Frame) {
                e.keep = ev.frame;
                auto f = DecodeRelayFrame(e.keep);
                if (!f || f->type != RelayFrameType::BindAccepted) return false;
                e.bound = *f;
                // The relay names the port for forwarded data in its answer, so the link can send
                // datagrams only from this point on.
                e.link.SetForwardPort(f->forwardPort);
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return false;
}

LoadResult RelayFlatOutRawEnds(int sessions, int threads, double seconds) {
    // Four links for each session: the two bound ends and the two short ones that Request opens.
    // 20 sessions give 96 with the spare.
    RelayThread relay(false, size_t(sessions * 4 + 16));
    std::vector<std::unique_ptr<RawEnd>> hosts, visitors;
    for (int i = 0; i < sessions; ++i) {
        std::vector<uint8_t> keep;
        auto created = Request(relay.Port(), EncodeCreateAllocation(1), keep);
        if (!created || created->type != RelayFrameType::AllocationCreated) return {};
        const uint64_t id = created->allocationId;
        // Copied before the join request reuses keep.
        const std::string code = created->code;
        hosts.push_back(std::make_unique<RawEnd>());
        if (!BindRawEnd(*hosts.back(), relay.Port(), id, created->token)) return {};
        auto joined = Request(relay.Port(), EncodeJoinByCode(code), keep);
        if (!joined || joined->type != RelayFrameType::JoinAccepted) return {};
        visitors.push_back(std::make_unique<RawEnd>());
        if (!BindRawEnd(*visitors.back(), relay.Port(), id, joined->token)) return {};
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> ends;
    for (int t = 0; t < threads; ++t)
        ends.emplace_back([&, t] {
            std::vector<uint8_t> d;
            std::vector<RelayLink::Event> events;
            // The order matters: the header comes first, then the body is filled up to the size of
            // a sealed message, and the MAC is written last, when the datagram is complete.
            auto send = [&](RawEnd& e, uint32_t connection) {
                EncodeForwardHeader({e.bound.forwardSlot, connection, ++e.counter, {}}, d);
                d.resize(kForwardHeaderSize + kMessageSize + kSessionOverhead, 5);
                WriteForwardMac(e.bound.forwardKey, d);
                e.link.SendDatagram(d);
            };
            while (!stop) {
                for (size_t i = size_t(t); i < hosts.size(); i += size_t(threads)) {
                    // Both directions carry the visitor's connection id, which names the pair's
                    // connection whoever sends.
                    const uint32_t visitor = visitors[i]->bound.connectionId;
                    // Four datagrams each way and a pause of at least 200 us limit a session to 8
                    // / 200 us = 40,000 datagrams a second, well above the aim printed by main.
                    for (int k = 0; k < 4; ++k) {
                        send(*visitors[i], visitor);
                        send(*hosts[i], visitor);
                    }
                    // The links are serviced on every pass, which also takes in what the other end
                    // sent; the contents are not looked at.
                    events.clear();
                    hosts[i]->link.Service(events);
                    visitors[i]->link.Service(events);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    return MeasureWhile(relay, sessions, seconds, stop, ends);
}

// Where the hop's time goes, without the ends' stacks: raw sockets on both ends, sending through
// a forwarder as bare as one can be (a thread that reads and sends on, nothing checked), and
// through the relay with valid headers. Each is a raw UDP round trip with two forwards in it.
std::vector<double> BareForwarderRoundTrips(int rounds) {
    sockaddr_in fwdAddr{}, echoAddr{}, clientAddr{};
    int fwd = UdpSocket(fwdAddr);
    int echo = UdpSocket(echoAddr);
    int client = UdpSocket(clientAddr);
    std::atomic<bool> stop{false};
    PinnedHere pinned(g_pin.asker);
    // Takes the relay's core, so that it is measured under the same pinning as the relay it is
    // compared with.
    std::thread forwarder([&] {
        PinTo(g_pin.relay);
        char buf[2048];
        while (!stop) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(fwd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0) continue;
            // All the sockets share the loopback address, so the source port alone tells the ends
            // apart: what the client sent goes to the echo, anything else to the client. Both
            // ports are in network order and can be compared directly.
            const sockaddr_in& to = from.sin_port == clientAddr.sin_port ? echoAddr : clientAddr;
            sendto(fwd, buf, size_t(n), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
    });
    std::thread echoThread([&] {
        PinTo(g_pin.answerer);
        char buf[2048];
        while (!stop) {
            ssize_t n = recv(echo, buf, sizeof buf, MSG_DONTWAIT);
            // The echo answers to the forwarder's address, so the way back passes through it too
            // and each round holds two forwards.
            if (n > 0) sendto(echo, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&fwdAddr), sizeof fwdAddr);
        }
    });
    std::vector<double> rtt = AskRaw(client, fwdAddr, rounds);
    stop = true;
    forwarder.join();
    echoThread.join();
    close(fwd);
    close(echo);
    close(client);
    return rtt;
}

// Raw sockets on both ends, bound to a pair on a polling relay: datagrams with a valid header and
// MAC, no session or channel. The relay learns each end's data address from its first datagram.
std::vector<double> BareRelayRoundTrips(int rounds) {
    RelayThread relay(true, 16, g_pin.relay);
    std::vector<uint8_t> keep;
    auto created = Request(relay.Port(), EncodeCreateAllocation(1), keep);
    if (!created || created->type != RelayFrameType::AllocationCreated) return {};
    const uint64_t id = created->allocationId;
    const std::string code = created->code;
    // The links of these ends are used for binding only. The datagrams travel over the plain
    // sockets below, with the slot, key and counter taken from here.
    RawEnd host, visitor;
    if (!BindRawEnd(host, relay.Port(), id, created->token)) return {};
    auto joined = Request(relay.Port(), EncodeJoinByCode(code), keep);
    if (!joined || joined->type != RelayFrameType::JoinAccepted || !BindRawEnd(visitor, relay.Port(), id, joined->token))
        return {};
    sockaddr_in hostAddr{}, visitorAddr{};
    int hs = UdpSocket(hostAddr), vs = UdpSocket(visitorAddr);
    sockaddr_in relayAddr{};
    relayAddr.sin_family = AF_INET;
    relayAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    relayAddr.sin_port = htons(host.bound.forwardPort);
    const uint32_t connection = visitor.bound.connectionId;
    // Makes a fresh datagram with the end's next counter and its own key. Each RawEnd is used by
    // one thread at a time: the host's first datagram is sealed here, before the answering thread
    // exists.
    auto seal = [&](RawEnd& e, std::vector<uint8_t>& d) {
        EncodeForwardHeader({e.bound.forwardSlot, connection, ++e.counter, {}}, d);
        d.resize(kForwardHeaderSize + kMessageSize, 1);
        WriteForwardMac(e.bound.forwardKey, d);
    };
    std::vector<uint8_t> d;
    char buf[2048];
    // The host speaks first so that the visitor's first datagram already reaches the host's socket.
    seal(host, d);
    sendto(hs, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&relayAddr), sizeof relayAddr);
    // Gives the relay time to take in the host's address before the visitor's first datagram
    // arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::atomic<bool> stop{false};
    PinnedHere pinned(g_pin.asker);
    std::thread answerer([&] {
        PinTo(g_pin.answerer);
        std::vector<uint8_t> reply;
        while (!stop) {
            if (recv(hs, buf, sizeof buf, MSG_DONTWAIT) <= 0) continue;
            // The received bytes cannot simply go back: the answer needs the host's slot, key and
            // a new counter, so it is sealed anew.
            seal(host, reply);
            sendto(hs, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&relayAddr), sizeof relayAddr);
        }
    });
    std::vector<double> rtt;
    char in[2048];
    for (int i = 0; i < rounds + kWarmup; ++i) {
        // The visitor's sealing is done before the clock starts, while the host's falls within the
        // round.
        seal(visitor, d);
        double t0 = NowUs();
        sendto(vs, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&relayAddr), sizeof relayAddr);
        bool got = false;
        // Nothing resends a datagram here, so a round without an answer ends after 50 ms and is
        // not counted.
        while (!got && NowUs() - t0 < 50000)
            got = recv(vs, in, sizeof in, MSG_DONTWAIT) > 0;
        if (got && i >= kWarmup) rtt.push_back(NowUs() - t0);
    }
    stop = true;
    answerer.join();
    close(hs);
    close(vs);
    return rtt;
}

// The figures of several runs, each ratio taken within its own run.
struct Figures {
    // Values are collected under their printed name, so each name has to be spelt the same in
    // every run, and a run should add it once.
    std::map<std::string, std::vector<double>> byName;
    void Add(const std::string& name, double v) { byName[name].push_back(v); }
    void Print() const {
        // The number of runs is taken from the first name in the map, which stands for all of
        // them.
        std::printf("summary over %zu runs (min / median / max):\n", byName.empty() ? 0 : byName.begin()->second.size());
        // A copy of each entry is sorted, so the stored values keep the order of the runs. With an
        // even number of runs the median shown is the upper of the two middle values.
        for (auto [name, v] : byName) {
            std::sort(v.begin(), v.end());
            std::printf("  %-58s %8.2f / %8.2f / %8.2f\n", name.c_str(), v.front(), v[v.size() / 2], v.back());
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    // bench_net [round trips] [runs] [rtt|load|idle|all] [pin=ASKER,ANSWERER,RELAY]
    int rounds = 20000, runs = 3;
    // Text that is not a number reads as 0 and is raised to the minimum, so a wrong argument still
    // gives a short run.
    if (argc > 1) rounds = std::max(100, std::atoi(argv[1]));
    if (argc > 2) runs = std::max(1, std::atoi(argv[2]));
    const std::string only = argc > 3 ? argv[3] : "";
    // All three cores have to be given; -1 leaves one of them free.
    if (argc > 4 && std::sscanf(argv[4], "pin=%d,%d,%d", &g_pin.asker, &g_pin.answerer, &g_pin.relay) != 3) {
        std::fprintf(stderr, "usage: bench_net [round trips] [runs] [rtt|load|idle|all] [pin=ASKER,ANSWERER,RELAY]\n");
        return 2;
    }
    if (g_pin.asker >= 0)
        std::printf("round-trip threads pinned: asker cpu %d, answerer cpu %d, relay cpu %d\n", g_pin.asker,
                    g_pin.answerer, g_pin.relay);
    // Both libraries must be ready before the first session or ENet host is created.
    if (sodium_init() < 0 || enet_initialize() != 0) return 1;
    std::printf("bench_net: %d round trips of a %zu-byte message on loopback, both ends busy-polling; %d runs\n",
                rounds, kMessageSize, runs);
    Figures fig;
    for (int run = 1; run <= runs; ++run) {
        std::printf("run %d\n", run);
        // Any third argument other than load or idle runs this part, including none at all.
        if (only != "load" && only != "idle") {
            // Everything below is printed as a multiple of this raw round trip, so it is measured
            // anew in each run.
            Stats raw = Summarise(RawUdpRoundTrips(rounds));
            Stats enet = Summarise(EnetRoundTrips(rounds, ENET_PACKET_FLAG_RELIABLE));
            Stats direct = Summarise(DirectRoundTrips(rounds));
            Stats bareForwarder = Summarise(BareForwarderRoundTrips(rounds));
            Stats bareRelay = Summarise(BareRelayRoundTrips(rounds));
            Stats relaySpin = Summarise(RelayRoundTrips(rounds, true));
            Stats relayWait = Summarise(RelayRoundTrips(rounds, false));
            Stats relaySpinWindow = Summarise(RelayRoundTrips(rounds, false, false, 50));
            Stats stateSpin = Summarise(RelayRoundTrips(rounds, true, true));
            Stats stateWait = Summarise(RelayRoundTrips(rounds, false, true));
            std::printf("  raw UDP round trip              median %7.1f us  p99 %7.1f us\n", raw.median, raw.p99);
            std::printf("  ENet reliable round trip        median %7.1f us  p99 %7.1f us   %.2fx / %.2fx raw UDP\n",
                        enet.median, enet.p99, enet.median / raw.median, enet.p99 / raw.p99);
            std::printf("  the ends' stack, no relay       median %7.1f us  p99 %7.1f us   %.2fx / %.2fx raw UDP\n",
                        direct.median, direct.p99, direct.median / raw.median, direct.p99 / raw.p99);
            // Bare ends: what two forwards cost over a raw round trip, for the floor and for the relay.
            for (auto [name, st] : {std::pair{"a bare forwarder", bareForwarder}, std::pair{"the relay      ", bareRelay}}) {
                std::printf("  bare ends via %s  median %7.1f us  p99 %7.1f us   two forwards add %.1f / %.1f us = "
                            "%.2fx / %.2fx raw UDP\n",
                            name, st.median, st.p99, st.median - raw.median, st.p99 - raw.p99,
                            (st.median - raw.median) / raw.median, (st.p99 - raw.p99) / raw.p99);
                fig.Add(std::string("bare ends, two forwards add, p50, x raw UDP (") + name + ")",
                        (st.median - raw.median) / raw.median);
            }
            // The hop is the relayed figure less that of the same stack without a relay, median
            // from median and p99 from p99. With 40 us relayed, 25 direct and 10 raw, the hop adds
            // 15 us, or 1.5x raw UDP.
            auto added = [&](const char* name, const Stats& st) {
                const double addMedian = st.median - direct.median, addP99 = st.p99 - direct.p99;
                std::printf("  through the relay (%s)    median %7.1f us  p99 %7.1f us   the hop adds %.1f / %.1f us = "
                            "%.2fx / %.2fx raw UDP (aim <= 1x / 1.5x)\n",
                            name, st.median, st.p99, addMedian, addP99, addMedian / raw.median, addP99 / raw.p99);
                fig.Add(std::string("hop added, p50, x raw UDP round trip (relay ") + name + ")", addMedian / raw.median);
                fig.Add(std::string("hop added, p99, x raw UDP round trip (relay ") + name + ")", addP99 / raw.p99);
            };
            added("polling ", relaySpin);
            added("sleeping", relayWait);
            added("spin 50 ", relaySpinWindow);
            // Moving state, both ways on the unreliable lane: the round trip a replicated update takes.
            auto state = [&](const char* name, const Stats& st, const Stats& reliable) {
                std::printf("  replicated update via relay (%s) median %7.1f us  p99 %7.1f us   %.2fx / %.2fx raw UDP, "
                            "%.2fx the reliable one\n",
                            name, st.median, st.p99, st.median / raw.median, st.p99 / raw.p99,
                            st.median / reliable.median);
                fig.Add(std::string("replicated update round trip, p50, x raw UDP (relay ") + name + ")",
                        st.median / raw.median);
            };
            state("polling ", stateSpin, relaySpin);
            state("sleeping", stateWait, relayWait);
        }
        if (only == "rtt") continue;

        // The yardstick for all the CPU figures of this run.
        const double pair = RawPairCpuUs(200000);
        std::printf("  raw UDP send+receive pair       %.2f us CPU\n", pair);
        if (only != "idle") { // the flat-out rows
        // The forwarded count covers both directions, so the figure per session is the sum of the
        // two.
        LoadResult flat = RelayFlatOut(20, 8, 3.0);
        std::printf("  20 sessions flat out: %.0f forwarded/s = %.0f per session (aim >= 5000), relay %.1f%% of a core\n",
                    flat.forwardedPerSecond, flat.forwardedPerSecond / 20, flat.relayUtilisation * 100);
        std::printf("    relay CPU per forwarded datagram %.2f us = %.2fx a send+receive pair (aim <= 1.5x)\n",
                    flat.cpuPerForwardUs, flat.cpuPerForwardUs / pair);
        fig.Add("forwarded datagrams/s per session, 20 sessions flat out", flat.forwardedPerSecond / 20);
        fig.Add("relay CPU per forward, x send+receive pair (flat out)", flat.cpuPerForwardUs / pair);
        // The same number of sessions with bare ends: if this forwards clearly more than the run
        // before, the limit there lay in the ends and not in the relay.
        LoadResult rawEnds = RelayFlatOutRawEnds(20, 4, 3.0);
        std::printf("  20 sessions, ends sending bare datagrams: %.0f forwarded/s = %.0f per session (aim >= 5000), "
                    "relay %.1f%% of a core, %.2f us CPU per forward = %.2fx a pair\n",
                    rawEnds.forwardedPerSecond, rawEnds.forwardedPerSecond / 20, rawEnds.relayUtilisation * 100,
                    rawEnds.cpuPerForwardUs, rawEnds.cpuPerForwardUs / pair);
        fig.Add("forwarded datagrams/s per session, 20 sessions, bare ends", rawEnds.forwardedPerSecond / 20);
        fig.Add("relay CPU per forward, x send+receive pair (bare ends)", rawEnds.cpuPerForwardUs / pair);
        }
        // A game's pace, a busier relay, and idle games (four visitors each) for what one core holds.
        // The relay pausing after traffic (gatherUs) trades up to that much delay per hop for fewer wakes.
        struct Load {
            int games, visitors, rate;
            const char* name;
            // spinUs comes last with a default, so most rows of the table can leave it out.
            uint32_t gatherUs, spinUs = 0;
        };
        for (Load l : {Load{32, 3, 60, "game pace", 0}, Load{32, 3, 60, "game pace, gathering 250 us", 250},
                       Load{32, 3, 60, "game pace, gathering 1000 us", 1000},
                       Load{32, 3, 60, "game pace, spinning 50 us", 0, 50}, Load{64, 4, 120, "busier", 0},
                       Load{100, 4, 0, "idle", 0}}) {
            // The idle selection keeps only the row with rate 0.
            if (only == "idle" && l.rate > 0) continue;
            LoadResult load = RelayUnderLoad(l.games, l.visitors, l.rate, 3.0, l.gatherUs, l.spinUs);
            std::printf("  %s: %d games, %d ends, %d messages/s each way per visitor: %.0f forwarded/s, relay %.2f%% of a core\n",
                        l.name, l.games, load.sessions, l.rate, load.forwardedPerSecond, load.relayUtilisation * 100);
            // Idle games send no messages of their own, so a cost per forward would mean nothing
            // for them.
            if (l.rate > 0) {
                std::printf("    relay CPU per forwarded datagram %.2f us = %.2fx a send+receive pair\n",
                            load.cpuPerForwardUs, load.cpuPerForwardUs / pair);
                fig.Add(std::string("relay CPU per forward, x send+receive pair (") + l.name + ")",
                        load.cpuPerForwardUs / pair);
            }
            // Scales the relay's share of a core up to a whole one: 32 games at 0.08 of a core
            // give 400 games, and with three visitors each 1,600 ends. It assumes that the cost
            // grows evenly with the number of games.
            if (load.relayUtilisation > 0) {
                const double games = l.games / load.relayUtilisation;
                std::printf("    games one core carries at this traffic: %.0f (%.0f ends)\n", games,
                            games * (l.visitors + 1));
                fig.Add(std::string("games per core (") + l.name + ", " + std::to_string(l.visitors) + " visitors)", games);
            }
        }
    }
    // After a single run the minimum, median and maximum would be the same number, so the summary
    // is left out.
    if (runs > 1) fig.Print();
    return 0;
}
