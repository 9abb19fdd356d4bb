// What each kind of flood costs a real host and visitor on a relay: the visitor's join time and the
// round trip of a game message, min/median/max over three runs, against a quiet relay. Loopback;
// the attackers send from their own addresses of 127/8, the players from 127.0.0.1.
#include "engine/core/Log.h"
#include "engine/net/enet/OnlineServices.h"
#include "engine/net/relaywire/RelayHandshake.h"
#include "relay/EnetConnect.h"
#include "relay/RelayServer.h"
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <enet/enet.h>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace bramble;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A UDP socket bound to a loopback address of the attacker's.
class Socket {
public:
    explicit Socket(const char* from) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from, &a.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~Socket() { close(fd_); }
    void Send(uint16_t port, const std::vector<uint8_t>& b) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    ssize_t Receive(uint8_t* buf, size_t n) const { return recv(fd_, buf, n, 0); }

private:
    int fd_;
};

// Sends frames over a full relay connection from `from` until told to stop.
void RequestFlood(uint16_t port, const char* from, const std::function<std::vector<uint8_t>(int)>& frame,
                  std::atomic<bool>& stop, std::atomic<uint64_t>& sent) {
    int n = 0;
    while (!stop) {
        RelayLink link;
        std::string error;
        link.Connect({"127.0.0.1", port}, error, from);
        std::vector<RelayLink::Event> ev;
        auto end = Clock::now() + std::chrono::milliseconds(300);
        int asked = 0;
        while (!stop && Clock::now() < end && asked < 8) {
            ev.clear();
            link.Service(ev);
            for (auto& e : ev)
                if (e.kind == RelayLink::Event::Kind::Busy) end = Clock::now();
            if (link.Connected()) {
                link.Send(frame(n++));
                ++asked;
                ++sent;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
}

using Attack = std::function<void(uint16_t port, std::atomic<bool>& stop, std::atomic<uint64_t>& sent)>;

struct Scenario {
    const char* name;
    Attack attack;
};

std::vector<Scenario> Scenarios() {
    return {
        {"quiet relay", nullptr},
        {"spoofed connects (no cookie)",
         [](uint16_t port, std::atomic<bool>& stop, std::atomic<uint64_t>& sent) {
             Socket s("127.0.5.1");
             for (uint32_t i = 1; !stop; ++i) {
                 s.Send(port, MakeEnetConnect(i * 2654435761u));
                 ++sent;
             }
         }},
        {"cookie requests (any source)",
         [](uint16_t port, std::atomic<bool>& stop, std::atomic<uint64_t>& sent) {
             Socket s("127.0.5.4");
             const auto request = EncodeCookieRequest(kRelayProtocolMagic);
             uint8_t buf[64];
             while (!stop) {
                 s.Send(port, request);
                 ++sent;
                 while (s.Receive(buf, sizeof buf) > 0) {
                 }
             }
         }},
        {"half-open connects, real cookies",
         [](uint16_t port, std::atomic<bool>& stop, std::atomic<uint64_t>& sent) {
             uint8_t buf[64];
             while (!stop) {
                 Socket s("127.0.5.2");
                 s.Send(port, EncodeCookieRequest(kRelayProtocolMagic));
                 ++sent;
                 auto end = Clock::now() + std::chrono::milliseconds(20);
                 while (Clock::now() < end) {
                     ssize_t n = s.Receive(buf, sizeof buf);
                     if (n <= 0) continue;
                     auto d = DecodeHandshake({buf, size_t(n)});
                     if (d && d->kind == HandshakeKind::Cookie) {
                         s.Send(port, MakeEnetConnect(d->cookie));
                         ++sent;
                     }
                     break;
                 }
             }
         }},
        {"allocation requests from one address",
         [](uint16_t port, std::atomic<bool>& stop, std::atomic<uint64_t>& sent) {
             RequestFlood(port, "127.0.6.1", [](int) { return EncodeCreateAllocation(4); }, stop, sent);
         }},
        {"datagrams over 4096 bytes",
         [](uint16_t port, std::atomic<bool>& stop, std::atomic<uint64_t>& sent) {
             Socket s("127.0.5.3");
             std::vector<uint8_t> big(5000, 7);
             while (!stop) {
                 s.Send(port, big);
                 ++sent;
             }
         }},
        {"code guesses from 32 addresses of a /24",
         [](uint16_t port, std::atomic<bool>& stop, std::atomic<uint64_t>& sent) {
             std::vector<std::thread> t;
             for (int a = 0; a < 4; ++a)
                 t.emplace_back([&, a] {
                     for (int round = 0; !stop; ++round) {
                         std::string from = "127.0.7." + std::to_string(1 + (a * 8 + round % 8));
                         RequestFlood(port, from.c_str(), [](int n) {
                             std::string code = "222222";
                             code[5] = "3456789"[n % 7];
                             return EncodeJoinByCode(code);
                         }, stop, sent);
                     }
                 });
             for (auto& th : t)
                 th.join();
         }},
    };
}

struct Run {
    double joinMs = 0, rttMedianUs = 0, rttP99Us = 0;
    uint64_t attackDatagrams = 0;
    bool ok = false;
};

// One host and one visitor through the game's own client, with the attack running meanwhile.
Run Measure(const Scenario& sc, const std::filesystem::path& dir) {
    Log log;
    log.SetEcho(false);
    Log relayLog;
    relayLog.SetEcho(false);
    RelayServerOptions o;
    RelayServer server(relayLog, o);
    std::string error;
    if (!server.Start(error)) return {};
    std::atomic<bool> stop{false};
    std::thread relayThread([&] {
        while (!stop)
            server.Step(1);
    });
    std::atomic<bool> stopAttack{false};
    std::atomic<uint64_t> sent{0};
    std::thread attacker;
    if (sc.attack) attacker = std::thread([&] { sc.attack(server.Port(), stopAttack, sent); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the flood is under way

    Run r;
    OnlineServicesOptions so;
    so.relay = RelayEndpoint{"127.0.0.1", server.Port()};
    so.dataDir = dir / "host";
    OnlineServices host(log, so);
    so.dataDir = dir / "visitor";
    OnlineServices visitor(log, so);
    host.Initialize();
    host.SignIn();
    visitor.Initialize();
    visitor.SignIn();
    auto waitFor = [](auto done, int ms) {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done() && Clock::now() < end) {
        }
        return done();
    };
    auto alloc = host.CreateAllocation(4);
    std::vector<TransportEvent> hostEvents, visitorEvents;
    std::unique_ptr<RelayTransport> ht, vt;
    bool ready = waitFor([&] { host.Poll(); return alloc->done; }, 5000) && alloc->error == OnlineError::None;
    if (ready) {
        ht = host.CreateHostTransport(alloc->value);
        ht->StartHost(error);
        ready = waitFor([&] { ht->Poll(hostEvents); return ht->GetState() == RelayTransport::State::Ready; }, 5000);
    }
    if (ready) {
        const auto t0 = Clock::now();
        auto join = visitor.JoinAllocationByCode(alloc->value.joinCode);
        ready = waitFor([&] { visitor.Poll(); ht->Poll(hostEvents); return join->done; }, 5000) &&
                join->error == OnlineError::None;
        if (ready) {
            vt = visitor.CreateClientTransport(join->value);
            vt->StartClient(error);
            ready = waitFor(
                [&] {
                    ht->Poll(hostEvents);
                    vt->Poll(visitorEvents);
                    return std::any_of(visitorEvents.begin(), visitorEvents.end(),
                                       [](auto& e) { return e.kind == TransportEvent::Kind::Connected; });
                },
                5000);
            r.joinMs = Ms(Clock::now() - t0);
        }
    }
    if (ready) {
        PeerId peer = 0;
        waitFor([&] {
            ht->Poll(hostEvents);
            for (auto& e : hostEvents)
                if (e.kind == TransportEvent::Kind::Connected) peer = e.peer;
            return peer != 0;
        }, 2000);
        std::vector<double> rtt;
        std::vector<uint8_t> msg(32, 1);
        for (int i = 0; i < 1500 && peer != 0; ++i) {
            const auto t0 = Clock::now();
            vt->Send(kHostPeer, msg);
            bool echoed = false, back = false;
            auto end = t0 + std::chrono::seconds(1);
            while (!back && Clock::now() < end) {
                hostEvents.clear();
                ht->Poll(hostEvents);
                for (auto& e : hostEvents)
                    if (e.kind == TransportEvent::Kind::Data && !echoed) {
                        ht->Send(e.peer, e.data);
                        echoed = true;
                    }
                visitorEvents.clear();
                vt->Poll(visitorEvents);
                for (auto& e : visitorEvents)
                    back |= e.kind == TransportEvent::Kind::Data;
            }
            rtt.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        std::sort(rtt.begin(), rtt.end());
        if (!rtt.empty()) {
            r.rttMedianUs = rtt[rtt.size() / 2];
            r.rttP99Us = rtt[rtt.size() * 99 / 100];
            r.ok = true;
        }
    }
    stopAttack = true;
    if (attacker.joinable()) attacker.join();
    r.attackDatagrams = sent;
    vt.reset();
    ht.reset();
    stop = true;
    relayThread.join();
    return r;
}

struct Spread {
    double min, median, max;
};
Spread Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

} // namespace

int main() {
    if (sodium_init() < 0 || enet_initialize() != 0) return 1;
    const auto dir = std::filesystem::temp_directory_path() / ("bench_relay_attacks_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::printf("bench_relay_attacks: a host and a visitor on 127.0.0.1 while one attacker thread floods\n"
                "the relay; join = code to completed key exchange; round trip of a 32-byte message,\n"
                "1500 of them; min / median / max of 3 runs\n");
    for (const Scenario& sc : Scenarios()) {
        std::vector<double> join, median, p99, rate;
        int failed = 0;
        for (int run = 0; run < 3; ++run) {
            Run r = Measure(sc, dir);
            if (!r.ok) {
                ++failed;
                continue;
            }
            join.push_back(r.joinMs);
            median.push_back(r.rttMedianUs);
            p99.push_back(r.rttP99Us);
            rate.push_back(double(r.attackDatagrams));
        }
        std::printf("  %-40s", sc.name);
        if (join.empty()) {
            std::printf(" the players could not play in any run\n");
            continue;
        }
        Spread j = Of(join), m = Of(median), p = Of(p99), a = Of(rate);
        std::printf(" join %5.1f/%5.1f/%5.1f ms  rtt median %5.0f/%5.0f/%5.0f us  p99 %6.0f/%6.0f/%6.0f us",
                    j.min, j.median, j.max, m.min, m.median, m.max, p.min, p.median, p.max);
        if (sc.attack) std::printf("  (attacker sent ~%.0f requests or datagrams per run)", a.median);
        if (failed) std::printf("  %d of 3 runs could not play", failed);
        std::printf("\n");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
