// Network figures on loopback: round trips (raw UDP, ENet direct, through the relay) and the relay's
// CPU cost per forwarded datagram. Prints figures and ratios; never fails on speed.
#include "engine/core/Log.h"
#include "engine/net/enet/DeviceIdentity.h"
#include "engine/net/enet/RelayTransport.h"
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

constexpr size_t kMessageSize = 32;
constexpr int kWarmup = 500;

double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double NowUs() {
    return std::chrono::duration<double, std::micro>(SteadyClock::now().time_since_epoch()).count();
}

struct Stats {
    double median = 0, p99 = 0;
};
Stats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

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

// Both ends busy-poll, as every measurement here does, so the figures compare the paths and not
// how fast a sleeping thread wakes.
std::vector<double> RawUdpRoundTrips(int rounds) {
    sockaddr_in echoAddr{}, clientAddr{};
    int echo = UdpSocket(echoAddr);
    int client = UdpSocket(clientAddr);
    std::atomic<bool> stop{false};
    std::thread echoThread([&] {
        char buf[2048];
        while (!stop) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n =
                recvfrom(echo, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) sendto(echo, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    std::vector<double> rtt;
    char msg[kMessageSize] = {1}, buf[2048];
    for (int i = 0; i < rounds + kWarmup; ++i) {
        double t0 = NowUs();
        sendto(client, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&echoAddr), sizeof echoAddr);
        while (recv(client, buf, sizeof buf, MSG_DONTWAIT) <= 0) {
        }
        if (i >= kWarmup) rtt.push_back(NowUs() - t0);
    }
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
    a.port = 0;
    ENetHost* server = enet_host_create(&a, 4, 1, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(server->socket, &bound);
    std::atomic<bool> stop{false};
    std::thread echoThread([&] {
        ENetEvent ev;
        while (!stop) {
            while (enet_host_service(server, &ev, 0) > 0) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_peer_send(ev.peer, 0, ev.packet); // the same packet goes back
                    enet_host_flush(server);
                }
            }
        }
    });
    ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetPeer* peer = enet_host_connect(client, &bound, 1, 0);
    ENetEvent ev;
    while (!(enet_host_service(client, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT)) {
    }
    std::vector<double> rtt;
    uint8_t msg[kMessageSize] = {1};
    for (int i = 0; i < rounds + kWarmup; ++i) {
        double t0 = NowUs();
        enet_peer_send(peer, 0, enet_packet_create(msg, sizeof msg, flags));
        enet_host_flush(client);
        bool got = false;
        while (!got && NowUs() - t0 < 50000) {
            if (enet_host_service(client, &ev, 0) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
                got = true;
                enet_packet_destroy(ev.packet);
            }
        }
        if (got && i >= kWarmup) rtt.push_back(NowUs() - t0);
    }
    stop = true;
    echoThread.join();
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(client);
    enet_host_destroy(server);
    return rtt;
}

// A relay on its own thread; spin = busy-poll, otherwise it sleeps in the socket wait as the relay
// executable does.
class RelayThread {
public:
    explicit RelayThread(bool spin, size_t maxPeers) {
        log_.SetEcho(false);
        RelayServerOptions o;
        o.maxPeers = maxPeers;
        o.visitorMessagesPerSecond = 1e9; // the benchmark measures speed, not the limit
        o.visitorBurst = 1e9;
        // Every game here comes from 127.0.0.1; the per-address shares are for strangers.
        o.maxConnectionsPerAddress = o.maxConnectionsPerPrefix = int(maxPeers);
        o.maxAllocationsPerAddress = o.maxAllocationsPerPrefix = int(maxPeers);
        server_ = std::make_unique<RelayServer>(log_, o);
        std::string error;
        if (!server_->Start(error)) std::fprintf(stderr, "relay: %s\n", error.c_str());
        thread_ = std::thread([this, spin] {
            pthread_setname_np(pthread_self(), "relay");
            double c0 = ThreadCpuUs();
            while (!stop_) {
                server_->Step(spin ? 0 : 1);
                if (measure_.exchange(false)) {
                    cpuAtMark_ = ThreadCpuUs() - c0;
                    forwardedAtMark_ = server_->GetStats().forwarded;
                    marked_ = true;
                }
            }
        });
    }
    ~RelayThread() {
        stop_ = true;
        thread_.join();
    }
    uint16_t Port() const { return server_->Port(); }
    // The relay thread's CPU time and forwarded count, sampled on its own thread.
    std::pair<double, uint64_t> Sample() {
        marked_ = false;
        measure_ = true;
        while (!marked_)
            std::this_thread::yield();
        return {cpuAtMark_, forwardedAtMark_};
    }

private:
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
    RelayLink link;
    std::string error;
    if (!link.Connect({"127.0.0.1", port}, error)) return std::nullopt;
    std::vector<RelayLink::Event> events;
    auto end = SteadyClock::now() + std::chrono::seconds(3);
    while (SteadyClock::now() < end) {
        events.clear();
        link.Service(events);
        for (auto& e : events) {
            if (e.kind == RelayLink::Event::Kind::Connected) link.Send(frame);
            if (e.kind == RelayLink::Event::Kind::Frame) {
                keep = e.frame;
                return DecodeRelayFrame(keep);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return std::nullopt;
}

struct Game {
    std::unique_ptr<RelayTransport> host;
    std::vector<std::unique_ptr<RelayTransport>> visitors;
    std::vector<PeerId> visitorPeers;
};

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
    auto end = SteadyClock::now() + std::chrono::seconds(3);
    while (g.host->GetState() != RelayTransport::State::Ready && SteadyClock::now() < end)
        g.host->Poll(events);
    std::string code = created->code;
    for (int i = 0; i < visitors; ++i) {
        auto joined = Request(port, EncodeJoinByCode(code), keep);
        if (!joined || joined->type != RelayFrameType::JoinAccepted) return false;
        RelayTransportConfig vc = hc;
        vc.token = joined->token;
        vc.host = false;
        auto v = std::make_unique<RelayTransport>(log, id, vc);
        v->StartClient(error);
        std::vector<TransportEvent> vevents;
        bool connected = false;
        while (!connected && SteadyClock::now() < end) {
            v->Poll(vevents);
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
        g.visitorPeers.clear();
        for (auto& e : events)
            if (e.kind == TransportEvent::Kind::Connected) g.visitorPeers.push_back(e.peer);
        if (g.visitorPeers.size() == size_t(visitors)) break;
    }
    return g.visitorPeers.size() == size_t(visitors);
}

std::vector<double> RelayRoundTrips(int rounds, bool spinRelay) {
    RelayThread relay(spinRelay, 16);
    Log log;
    log.SetEcho(false);
    auto id = std::shared_ptr<DeviceIdentity>(DeviceIdentity::CreateEphemeral());
    Game g;
    if (!MakeGame(log, id, relay.Port(), 1, g)) {
        std::fprintf(stderr, "relay game did not start\n");
        return {};
    }
    std::atomic<bool> stop{false};
    std::thread hostThread([&] {
        std::vector<TransportEvent> events;
        while (!stop) {
            events.clear();
            g.host->Poll(events);
            for (auto& e : events)
                if (e.kind == TransportEvent::Kind::Data) g.host->Send(e.peer, e.data);
        }
    });
    std::vector<double> rtt;
    std::vector<uint8_t> msg(kMessageSize, 1);
    std::vector<TransportEvent> events;
    RelayTransport& v = *g.visitors[0];
    for (int i = 0; i < rounds + kWarmup; ++i) {
        double t0 = NowUs();
        v.Send(kHostPeer, msg);
        bool got = false;
        while (!got) {
            events.clear();
            v.Poll(events);
            for (auto& e : events)
                got |= e.kind == TransportEvent::Kind::Data;
        }
        if (i >= kWarmup) rtt.push_back(NowUs() - t0);
    }
    stop = true;
    hostThread.join();
    return rtt;
}

double RawPairCpuUs(int pairs) {
    sockaddr_in aAddr{}, bAddr{};
    int a = UdpSocket(aAddr);
    int b = UdpSocket(bAddr);
    char msg[kMessageSize + 30] = {1}, buf[2048];
    double c0 = ThreadCpuUs();
    for (int i = 0; i < pairs; ++i) {
        sendto(a, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&bAddr), sizeof bAddr);
        recv(b, buf, sizeof buf, 0);
    }
    double us = (ThreadCpuUs() - c0) / pairs;
    close(a);
    close(b);
    return us;
}

struct LoadResult {
    double cpuPerForwardUs = 0;
    double relayUtilisation = 0;
    double forwardedPerSecond = 0;
    int sessions = 0;
};

// Many games at once, each visitor and host sending at a game's pace; the relay's own CPU time over
// the forwarded count.
LoadResult RelayUnderLoad(int games, int visitorsPerGame, int messagesPerSecond, double seconds) {
    RelayThread relay(false, size_t(games * (visitorsPerGame + 1) + 16));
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
    const auto tick = std::chrono::microseconds(1'000'000 / messagesPerSecond);
    auto run = [&](double s) {
        auto end = SteadyClock::now() + std::chrono::duration<double>(s);
        auto next = SteadyClock::now();
        while (SteadyClock::now() < end) {
            if (SteadyClock::now() >= next) {
                next += tick;
                for (auto& g : all) {
                    for (auto& v : g.visitors)
                        v->Send(kHostPeer, msg);
                    for (PeerId p : g.visitorPeers)
                        g.host->Send(p, msg);
                }
            }
            for (auto& g : all) {
                events.clear();
                g.host->Poll(events);
                for (auto& v : g.visitors)
                    v->Poll(events);
            }
        }
    };
    run(0.5);
    auto [cpu0, fwd0] = relay.Sample();
    double t0 = NowUs();
    run(seconds);
    auto [cpu1, fwd1] = relay.Sample();
    double wall = NowUs() - t0;
    LoadResult r;
    r.sessions = games * (visitorsPerGame + 1);
    r.cpuPerForwardUs = fwd1 > fwd0 ? (cpu1 - cpu0) / double(fwd1 - fwd0) : 0;
    r.relayUtilisation = (cpu1 - cpu0) / wall;
    r.forwardedPerSecond = double(fwd1 - fwd0) / (wall / 1e6);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // bench_net [round trips] [rtt|load]
    int rounds = 20000;
    if (argc > 1) rounds = std::max(100, std::atoi(argv[1]));
    const std::string only = argc > 2 ? argv[2] : "";
    if (sodium_init() < 0 || enet_initialize() != 0) return 1;
    std::printf("bench_net: %d round trips of a %zu-byte message on loopback, both ends busy-polling\n",
                rounds, kMessageSize);

    if (only != "load") {
        Stats raw = Summarise(RawUdpRoundTrips(rounds));
        Stats enet = Summarise(EnetRoundTrips(rounds, ENET_PACKET_FLAG_RELIABLE));
        Stats unsequenced = Summarise(EnetRoundTrips(rounds, ENET_PACKET_FLAG_UNSEQUENCED));
        Stats relaySpin = Summarise(RelayRoundTrips(rounds, true));
        Stats relayWait = Summarise(RelayRoundTrips(rounds, false));
        std::printf("  raw UDP round trip           median %7.1f us  p99 %7.1f us\n", raw.median, raw.p99);
        std::printf(
            "  ENet reliable round trip     median %7.1f us  p99 %7.1f us   ratio to raw UDP %.2fx / %.2fx "
            "(aim <= 1.5x)\n",
            enet.median, enet.p99, enet.median / raw.median, enet.p99 / raw.p99);
        std::printf(
            "  ENet unsequenced round trip  median %7.1f us  p99 %7.1f us   ratio to raw UDP %.2fx / %.2fx "
            "(aim <= 1.5x)\n",
            unsequenced.median, unsequenced.p99, unsequenced.median / raw.median, unsequenced.p99 / raw.p99);
        auto added = [&](const char* name, const Stats& s) {
            double addMedian = s.median - enet.median, addP99 = s.p99 - enet.p99;
            std::printf(
                "  through the relay (%s)  median %7.1f us  p99 %7.1f us   added by the hop %.1f / %.1f us = "
                "%.2fx / %.2fx of raw UDP (aim <= 1x / 1.5x)\n",
                name, s.median, s.p99, addMedian, addP99, addMedian / raw.median, addP99 / raw.p99);
        };
        added("polling ", relaySpin);
        added("sleeping", relayWait);
    }
    if (only == "rtt") return 0;

    double pair = RawPairCpuUs(200000);
    std::printf("  raw UDP send+receive pair    %.2f us CPU\n", pair);
    // A game's pace, then a busier relay: ENet's per-wake costs (socket wait, the extra read that
    // finds nothing, a pass over the peer table) spread over more datagrams as load grows.
    struct Load {
        int games, visitors, rate;
    };
    for (Load l : {Load{32, 3, 60}, Load{64, 4, 120}}) {
        LoadResult load = RelayUnderLoad(l.games, l.visitors, l.rate, 3.0);
        std::printf(
            "  relay under load: %d live sessions at %d messages/s each way per visitor: %.0f forwarded/s, "
            "relay thread %.1f%% of a core\n",
            load.sessions, l.rate, load.forwardedPerSecond, load.relayUtilisation * 100);
        std::printf(
            "    relay CPU per forwarded datagram %.2f us = %.2fx a send+receive pair (aim <= 1.5x)\n",
            load.cpuPerForwardUs, load.cpuPerForwardUs / pair);
        if (load.relayUtilisation > 0)
            std::printf("    live sessions one core carries at this traffic: %.0f (aim >= 100)\n",
                        load.sessions / load.relayUtilisation);
    }
    return 0;
}
