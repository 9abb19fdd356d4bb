/*
 * Exercises finding games on a local network: a LanBeacon broadcasts a LanAnnouncement over UDP
 * and a LanListener collects what it hears into a list. The announcement format is checked alone
 * first, then both ends run over loopback on a shared port. Neither end is left to run by itself
 * here: the tests call Step and Poll with the current time, and only then are announcements sent,
 * heard or expired. The remaining cases cover a host that stops, a flood of invented games, and
 * two hosts sharing a code.
 */
#include "engine/net/lan/LanBeacon.h"
#include "engine/net/lan/LanListener.h"
#include "support/FreeUdpPort.h"
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bramble {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Fills the whole instance id with one value. Hosts are told apart by that id, so two games with
// the same code but different instance values count as two.
LanAnnouncement Game(const std::string& code, uint8_t instance, const std::string& name = "Ana") {
    LanAnnouncement a;
    a.code = code;
    a.name = name;
    a.relayPort = 47810;
    a.instance.fill(instance);
    return a;
}

TEST(LanAnnouncementTest, RoundTripsAndRefusesAnythingElse) {
    LanAnnouncement a = Game("ABC123", 7, "Ana's phone");
    auto bytes = a.Encode();
    std::optional<LanAnnouncement> b = LanAnnouncement::Decode(bytes);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->code, "ABC123");
    EXPECT_EQ(b->name, "Ana's phone");
    EXPECT_EQ(b->relayPort, 47810);
    EXPECT_EQ(b->instance, a.instance);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"truncated", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)});
    auto trailing = bytes;
    trailing.push_back(0);
    cases.push_back({"trailing byte", trailing});
    // The damaged copies change bytes at fixed offsets: 0 in the magic, 4 for the version and 15
    // for the code's length. If the layout changes, these offsets must move with it, or a case may
    // still be refused but for a reason other than its label.
    auto magic = bytes;
    magic[0] = 'X';
    cases.push_back({"other magic", magic});
    auto version = bytes;
    version[4] = 9;
    cases.push_back({"other version", version});
    auto longCode = bytes;
    longCode[15] = 200;
    cases.push_back({"code length past the end", longCode});
    // From here the values themselves are at fault, not the layout: a line break in the code, port
    // 0 and an empty code.
    LanAnnouncement control = Game("AB\nC", 1);
    cases.push_back({"control character", control.Encode()});
    LanAnnouncement noPort = Game("ABC123", 1);
    noPort.relayPort = 0;
    cases.push_back({"no port", noPort.Encode()});
    LanAnnouncement noCode = Game("", 1);
    cases.push_back({"no code", noCode.Encode()});
    cases.push_back({"huge", std::vector<uint8_t>(2000, 'L')});
    for (const Case& c : cases) EXPECT_FALSE(LanAnnouncement::Decode(c.bytes)) << c.what;
}

// GoogleTest builds a new fixture for each test, so the port is picked once per test and then
// shared by its beacons, listener and flooder.
class LanLoopback : public ::testing::Test {
protected:
    LanLoopback() : port_(test::FreeUdpPort()) {}
    LanBeacon::Options BeaconOptions() {
        LanBeacon::Options o;
        o.port = port_;
        // Short, so that several announcements go out within a fraction of a second and the tests
        // need not wait long.
        o.interval = 50ms;
        // Loopback has no broadcast flag; its broadcast address still reaches every listener.
        o.extraTargets = {"127.255.255.255"};
        return o;
    }
    LanListener::Options ListenOptions() {
        LanListener::Options o;
        o.port = port_;
        return o;
    }
    // Steps the beacons and the listener until done() or a generous time-out.
    template <class F> bool Run(std::vector<LanBeacon*> beacons, LanListener& listener, F done,
                                std::chrono::milliseconds limit = 5000ms) {
        auto end = SteadyClock::now() + limit;
        while (SteadyClock::now() < end) {
            // One time is used for the whole round, so beacons and listener agree on what is due
            // and what has expired.
            auto now = SteadyClock::now();
            for (LanBeacon* b : beacons) b->Step(now);
            listener.Poll(now);
            if (done()) return true;
            // Keeps the loop from spinning. Datagrams that arrive during the pause wait in the
            // socket for the next poll.
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }
    uint16_t port_;
};

TEST_F(LanLoopback, AListenerHearsTheHostWithItsAddressAndTheGameGoesWhenItStops) {
    LanListener listener(ListenOptions());
    std::string error;
    ASSERT_TRUE(listener.Open(error)) << error;
    LanBeacon beacon(BeaconOptions());
    ASSERT_TRUE(beacon.Start(Game("QWERTY", 1), error)) << error;
    ASSERT_TRUE(Run({&beacon}, listener, [&] { return !listener.Games().empty(); }));
    std::vector<LanGame> games = listener.Games();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].announcement.code, "QWERTY");
    EXPECT_EQ(games[0].announcement.name, "Ana");
    // The sender's address (loopback, or this machine's own where its broadcast loops back).
    in_addr parsed{};
    // inet_pton returns 1 only for well-formed IPv4 text, so this checks the form of the address
    // and not which one it is.
    EXPECT_EQ(::inet_pton(AF_INET, games[0].address.c_str(), &parsed), 1) << games[0].address;
    EXPECT_TRUE(games[0].ipv4);

    beacon.Stop();
    LanListener::Options o = ListenOptions();
    // No beacon is stepped, but polling goes on so that time passes for the listener. The limit is
    // the listener's own expiry plus three seconds, which leaves room for a slow machine.
    EXPECT_TRUE(Run({}, listener, [&] { return listener.Games().empty(); }, o.expiry + 3000ms))
        << "a host that stopped announcing leaves the list";
}

// Sends made-up announcements from one socket as fast as it can.
class Flooder {
public:
    explicit Flooder(uint16_t port) : port_(port), fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        // The system refuses to send to a broadcast address from a socket without this option.
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    ~Flooder() { ::close(fd_); }
    void Send(int count, const std::string& code = "") {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        ::inet_pton(AF_INET, "127.255.255.255", &to.sin_addr);
        // The count carries on between calls, so codes do not repeat: a first call of 200 uses F0
        // to F199 and the next begins at F200.
        for (int i = 0; i < count; ++i, ++sent_) {
            LanAnnouncement a = Game(code.empty() ? "F" + std::to_string(sent_) : code, 0, "flood");
            // A random instance id makes each datagram look like a different host, so the listener
            // cannot simply merge them into one entry.
            for (size_t b = 0; b < a.instance.size(); ++b) a.instance[b] = uint8_t(rng_() & 0xff);
            auto bytes = a.Encode();
            // In a call of 200 this cuts 29 datagrams to half their length, at i = 3, 10 and so on
            // up to 199.
            if (i % 7 == 3) bytes.resize(bytes.size() / 2); // and some garbage
            ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }

private:
    uint16_t port_;
    int fd_;
    int sent_ = 0;
    // A fixed seed gives the same sequence of ids on every run.
    std::mt19937 rng_{42};
};

TEST_F(LanLoopback, AFloodOfMadeUpAnnouncementsNeitherGrowsTheListNorHidesRealGames) {
    LanListener::Options o = ListenOptions();
    o.maxGames = 16;
    LanListener listener(o);
    std::string error;
    ASSERT_TRUE(listener.Open(error)) << error;
    LanBeacon real(BeaconOptions());
    ASSERT_TRUE(real.Start(Game("REAL01", 1, "Real host"), error)) << error;
    // Three hits, not one, so the real game is well established before the flood starts. The same
    // check is repeated afterwards.
    auto heardReal = [&] {
        for (const LanGame& g : listener.Games())
            if (g.announcement.code == "REAL01" && g.hits >= 3) return true;
        return false;
    };
    ASSERT_TRUE(Run({&real}, listener, heardReal));

    Flooder flood(port_);
    listener.Watch("REAL01");
    size_t most = 0;
    // A second and a half of flood and at least 3,000 datagrams, however slowly this runs.
    auto end = SteadyClock::now() + 1500ms;
    for (int round = 0; round < 15 || SteadyClock::now() < end; ++round) {
        flood.Send(200);
        auto now = SteadyClock::now();
        // The real host keeps announcing in the middle of the flood, so its datagrams compete with
        // the invented ones for the listener's attention.
        real.Step(now);
        listener.Poll(now);
        // Measured after every poll, so a list that grew too long for a moment and shrank again is
        // still caught.
        most = std::max(most, listener.Games().size());
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_LE(most, o.maxGames);
    // Well below the 3,000 or more that were sent, because UDP may lose datagrams when the
    // socket's buffer is full.
    EXPECT_GT(listener.Dropped(), 1000u) << "the flood was heard and refused";
    EXPECT_TRUE(heardReal()) << "the real game stays listed";
    size_t flooded = 0;
    for (const LanGame& g : listener.Games()) flooded += g.announcement.name == "flood";
    EXPECT_LE(flooded, o.gamesPerSender) << "one sender gets only a few places";
    // The flood's codes all begin with F, so only the real host can match the watched code.
    ASSERT_EQ(listener.Watched().size(), 1u);
    EXPECT_EQ(listener.Watched()[0].announcement.name, "Real host");
}

// The code alone does not identify a host: instances 1 and 2 announce the same one and both must
// appear, while repeats from either add nothing.
TEST_F(LanLoopback, TwoHostsWithOneCodeAreBothHeardForTheWatchedCode) {
    LanListener listener(ListenOptions());
    std::string error;
    ASSERT_TRUE(listener.Open(error)) << error;
    LanBeacon first(BeaconOptions()), second(BeaconOptions());
    ASSERT_TRUE(first.Start(Game("SAME11", 1, "One"), error));
    ASSERT_TRUE(second.Start(Game("SAME11", 2, "Two"), error));
    listener.Watch("SAME11");
    ASSERT_TRUE(Run({&first, &second}, listener, [&] { return listener.Watched().size() == 2; }));
    // The same host heard again (and over another path) stays one.
    for (int i = 0; i < 20; ++i) {
        // Runs the beacon's clock ahead by 60 ms a round, more than its 50 ms interval, so it
        // announces repeatedly without real waiting. The listener keeps the true time; giving it
        // the advanced one would age the second host, which is no longer stepped.
        auto now = SteadyClock::now() + std::chrono::milliseconds(60 * i);
        first.Step(now);
        listener.Poll(SteadyClock::now());
    }
    EXPECT_EQ(listener.Watched().size(), 2u);
}

} // namespace
} // namespace bramble
