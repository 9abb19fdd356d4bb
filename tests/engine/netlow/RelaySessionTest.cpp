/*
 * Takes hosts, visitors and an in-process relay through whole sessions and checks what each end
 * receives, counts and reports. A typical test gets a join code from Host, lets visitors in with
 * Join, and then has RunUntil step everything until the recorded events or texts meet a condition.
 * Some tests hook the relay's forward tap to read or spoil datagrams on their way, and use the
 * statistics to confirm what became of them. Further fixtures start the relay with chosen wait
 * options or fixed ports, and the last test sets up the online services by hand against a relay
 * that is not stepped.
 */
#include "RelayWorld.h"
#include "engine/net/relaywire/JoinCode.h"
#include <algorithm>
#include <set>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bramble {
namespace {

using Kind = TransportEvent::Kind;

class RelaySessionTest : public RelayWorld {
protected:
    // Starts a relay with default options ahead of the test body. The fixtures further down start
    // theirs inside the test, because the options differ there.
    void SetUp() override { StartRelay(); }
};

// Host gets no visitor count here, and the refused fifth join shows that the allocation then holds
// four.
TEST_F(RelaySessionTest, HostAndFourVisitorsTalkThroughTheRelayAndAFifthIsRefused) {
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    EXPECT_TRUE(IsWellFormedJoinCode(code)) << code;

    std::vector<NetDevice*> visitors;
    for (int i = 0; i < 4; ++i) {
        NetDevice& v = AddDevice("visitor" + std::to_string(i));
        ASSERT_EQ(Join(v, code), OnlineError::None) << i;
        visitors.push_back(&v);
    }
    // A finished Join speaks for the visitor's end. The host learns of it through its own events,
    // so these must be in before the peer ids are collected.
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == 4; }));

    // The host knows each visitor by a distinct peer id and by its device identity.
    std::vector<PeerId> peers;
    for (const auto& e : host.events)
        if (e.kind == Kind::Connected) peers.push_back(e.peer);
    // adjacent_find compares neighbours only, so the ids are sorted first to bring equal ones
    // together. Reaching the end then means there are no duplicates.
    std::sort(peers.begin(), peers.end());
    EXPECT_EQ(std::adjacent_find(peers.begin(), peers.end()), peers.end());
    EXPECT_EQ(std::count(peers.begin(), peers.end(), kHostPeer), 0);

    for (size_t i = 0; i < visitors.size(); ++i)
        visitors[i]->SendText(kHostPeer, "from visitor " + std::to_string(i));
    ASSERT_TRUE(RunUntil([&] { return host.Texts().size() == 4; }));
    // After sorting, the order of peers says nothing about the order of visitors, so the text
    // tells who is who: "from visitor 2" gives index 2, and the identity the host holds for that
    // peer must be the public key of visitors[2].
    for (PeerId p : peers) {
        auto texts = host.Texts(p);
        ASSERT_EQ(texts.size(), 1u);
        auto id = host.transport->PeerIdentity(p);
        ASSERT_TRUE(id);
        size_t index = std::stoul(texts[0].substr(std::string("from visitor ").size()));
        EXPECT_EQ(*id, visitors[index]->online->Identity()->PublicKey());
        host.SendText(p, "reply to " + texts[0]);
    }
    ASSERT_TRUE(RunUntil([&] {
        return std::all_of(visitors.begin(), visitors.end(),
                           [](NetDevice* v) { return v->Texts().size() == 1; });
    }));
    for (size_t i = 0; i < visitors.size(); ++i)
        EXPECT_EQ(visitors[i]->Texts()[0], "reply to from visitor " + std::to_string(i));

    // The code is still right, so the refusal must be AllocationFull and not JoinCodeNotFound.
    NetDevice& fifth = AddDevice("fifth");
    EXPECT_EQ(JoinOnly(fifth, code), OnlineError::AllocationFull);
}

TEST_F(RelaySessionTest, WrongCodesFail) {
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    std::string other = code;
    // Swaps the first character for B, or for C if it was B already, so the result differs from
    // the real code whatever that is. It must still count as well formed, since the expected error
    // is "not found" and not "malformed".
    other[0] = other[0] == 'B' ? 'C' : 'B';
    NetDevice& v = AddDevice("visitor");
    EXPECT_EQ(JoinOnly(v, other), OnlineError::JoinCodeNotFound);
    // Sent as typed: a leading space or lower case is not the code.
    std::string lower = code;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const std::string& typed : {std::string(""), " " + code, code.substr(0, 5), std::string("AEIOU1")})
        EXPECT_EQ(JoinOnly(v, typed), OnlineError::JoinCodeMalformed) << "'" << typed << "'";
    // A code without letters equals its lower-case form and would be let in, so the check is
    // skipped for it.
    if (lower != code) {
        EXPECT_EQ(JoinOnly(v, lower), OnlineError::JoinCodeMalformed);
    }
    // The same device joins at last, which shows that the failed attempts left it usable.
    EXPECT_EQ(Join(v, code), OnlineError::None);
}

TEST_F(RelaySessionTest, HostLeavingEndsTheGameForVisitors) {
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    NetDevice& a = AddDevice("a");
    NetDevice& b = AddDevice("b");
    ASSERT_EQ(Join(a, code), OnlineError::None);
    ASSERT_EQ(Join(b, code), OnlineError::None);
    host.transport->Shutdown();
    ASSERT_TRUE(RunUntil([&] {
        return a.Count(Kind::Disconnected, kHostPeer) == 1 && b.Count(Kind::Disconnected, kHostPeer) == 1;
    }));
    EXPECT_EQ(a.transport->LastError(), OnlineError::RelayLost);
    // Checked without a further wait: by the time both visitors know, the relay must have dropped
    // the allocation, and the code goes with it.
    EXPECT_EQ(relay->AllocationCount(), 0u);
    NetDevice& late = AddDevice("late");
    EXPECT_EQ(JoinOnly(late, code), OnlineError::JoinCodeNotFound);
}

TEST_F(RelaySessionTest, VisitorLeavingAndBeingRemovedFreesItsPlace) {
    NetDevice& host = AddDevice("host");
    // With a single place, b can get in only if a's leaving freed it, and c only if removing b
    // did.
    const std::string code = Host(host, 1);
    NetDevice& a = AddDevice("a");
    ASSERT_EQ(Join(a, code), OnlineError::None);
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == 1; }));
    // The wait ended on the Connected event and the visitor has sent nothing, so the last event is
    // the one that carries its peer id.
    const PeerId first = host.events.back().peer;

    a.transport->Shutdown();
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Disconnected, first) == 1; }));

    NetDevice& b = AddDevice("b");
    ASSERT_EQ(Join(b, code), OnlineError::None);
    // Count runs over the host's whole event list, so a's earlier arrival is included and b makes
    // it 2.
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == 2; }));
    const PeerId second = host.events.back().peer;
    EXPECT_NE(second, first); // ids are not reused, so a stale id never reaches the newcomer

    // Here the host ends the connection instead of the visitor. Both ends must report it, the host
    // for this peer and b for kHostPeer.
    host.transport->Disconnect(second);
    ASSERT_TRUE(RunUntil([&] {
        return host.Count(Kind::Disconnected, second) == 1 && b.Count(Kind::Disconnected, kHostPeer) == 1;
    }));
    NetDevice& c = AddDevice("c");
    EXPECT_EQ(Join(c, code), OnlineError::None);
}

TEST_F(RelaySessionTest, RelaySeesOnlyCiphertextAndForgedDatagramsAreDropped) {
    std::vector<std::vector<uint8_t>> seen;
    bool forgeNext = false;
    // The tap gets the relay's own bytes and may change them. The copy is taken first, so seen
    // holds what the sender sealed. forgeNext clears itself after one datagram, which lets the
    // repeat through unharmed.
    relay->SetForwardTap([&](std::span<uint8_t> payload) {
        seen.emplace_back(payload.begin(), payload.end());
        if (forgeNext && !payload.empty()) {
            payload[payload.size() - 1] ^= 0x20;
            forgeNext = false;
        }
    });
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    NetDevice& v = AddDevice("visitor");
    ASSERT_EQ(Join(v, code), OnlineError::None);
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == 1; }));
    const PeerId peer = host.events.back().peer;

    const std::string secretUp = "the visitor's secret plan: golden fruit behind the waterfall";
    const std::string secretDown = "the host's answer: meet at the docks";
    v.SendText(kHostPeer, secretUp);
    ASSERT_TRUE(RunUntil([&] { return host.Texts().size() == 1; }));
    host.SendText(peer, secretDown);
    ASSERT_TRUE(RunUntil([&] { return v.Texts().size() == 1; }));
    EXPECT_EQ(host.Texts()[0], secretUp);
    EXPECT_EQ(v.Texts()[0], secretDown);
    ASSERT_GE(seen.size(), 4u); // hello, answer, and the two messages
    // "secret" occurs in the upward text and "docks" in the downward one, so the two searches
    // cover both directions.
    for (const auto& p : seen) {
        std::string s(p.begin(), p.end());
        EXPECT_EQ(s.find("secret"), std::string::npos);
        EXPECT_EQ(s.find("docks"), std::string::npos);
    }

    // The forged datagram is dropped at the host; the visitor's end sends it again, so both
    // messages arrive intact, once each and in order.
    forgeNext = true;
    v.SendText(kHostPeer, "tampered on the way");
    v.SendText(kHostPeer, "after the forgery");
    ASSERT_TRUE(RunUntil([&] { return host.Texts().size() == 3; }));
    // Gives a late duplicate time to show up before the exact count and order are compared.
    Settle();
    EXPECT_EQ(host.transport->GetStats().forged, 1u);
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{secretUp, "tampered on the way", "after the forgery"}));
}

TEST_F(RelaySessionTest, LargestMessageArrivesAndLargerOnesAreRefused) {
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    NetDevice& v = AddDevice("visitor");
    ASSERT_EQ(Join(v, code), OnlineError::None);
    const size_t max = v.transport->MaxMessageSize();
    EXPECT_EQ(max, 64u * 1024); // what the connection manager packs its batches to
    std::vector<uint8_t> big(max);
    // The pattern makes lost or shuffled pieces visible. It wraps at 256: i = 36 gives 252, i = 37
    // gives 259 - 256 = 3, and because 7 is odd it repeats only after 256 bytes.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7);
    v.transport->Send(kHostPeer, big);
    std::vector<uint8_t> tooBig(max + 1);
    v.transport->Send(kHostPeer, tooBig);
    // Read before anything is stepped, so the refusal has to happen within Send itself.
    EXPECT_EQ(v.transport->GetStats().refusedSends, 1u);
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Data) == 1; }));
    for (const auto& e : host.events) {
        if (e.kind == Kind::Data) {
            EXPECT_EQ(e.data, big);
        }
    }
}

// The relay here spoils every third datagram it forwards: ordered messages are sent again until
// they arrive, in order; moving state is sent once, so some of it never arrives and none of it twice;
// state too large for one datagram goes the ordered way.
TEST_F(RelaySessionTest, UnsequencedStateTravelsOnceWhileOrderedMessagesSurviveALossyRelay) {
    // Stays false until the visitor is in, so joining and the key exchange run undisturbed.
    bool spoil = false;
    size_t forwarded = 0;
    relay->SetForwardTap([&](std::span<uint8_t> payload) {
        // The && stops early while spoil is false, so counting begins with the first datagram
        // after it is set. Numbers 3, 6, 9 and so on are spoiled, in whichever direction they
        // travel.
        if (spoil && ++forwarded % 3 == 0 && !payload.empty()) payload[payload.size() - 1] ^= 0x5a;
    });
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    NetDevice& v = AddDevice("visitor");
    ASSERT_EQ(Join(v, code), OnlineError::None);
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == 1; }));
    spoil = true;
    std::vector<std::string> ordered;
    auto bytes = [](const std::string& t) { return std::span(reinterpret_cast<const uint8_t*>(t.data()), t.size()); };
    // Sends 60 states and, on even i, 30 ordered messages, stepping in between so that both kinds
    // are mixed on the way.
    for (int i = 0; i < 60; ++i) {
        const std::string state = "state " + std::to_string(i);
        v.transport->SendUnsequenced(kHostPeer, bytes(state));
        if (i % 2 == 0) {
            ordered.push_back("ordered " + std::to_string(i));
            v.SendText(kHostPeer, ordered.back());
        }
        StepAll();
    }
    // At 10 + 3000 = 3010 bytes this is more than a usual 1500-byte Ethernet frame carries.
    const std::string bigState = "big state " + std::string(3000, 'x');
    v.transport->SendUnsequenced(kHostPeer, bytes(bigState));
    // The prefix must stand at the very start, so "big state ..." is not counted among the "state
    // " texts.
    auto received = [&](const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& t : host.Texts())
            if (t.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    };
    ASSERT_TRUE(RunUntil([&] { return received("ordered ").size() == ordered.size() && received("big state ").size() == 1; }, 8000));
    Settle();
    EXPECT_EQ(received("ordered "), ordered);
    EXPECT_EQ(received("big state "), std::vector<std::string>{bigState});
    const auto states = received("state ");
    const std::set<std::string> distinct(states.begin(), states.end());
    EXPECT_EQ(distinct.size(), states.size()) << "state delivered twice";
    // Losing one in three would leave about 40 of 60. The limits are wide because other datagrams
    // share the count, so the spoiled ones do not fall evenly on the states.
    EXPECT_GT(states.size(), 20u);
    EXPECT_LT(states.size(), 60u) << "spoiled state was sent again";
    // 60 and not 61: the big state went the ordered way and is not counted here.
    EXPECT_EQ(v.transport->GetStats().sentUnsequenced, 60u);
    EXPECT_GT(host.transport->GetStats().forged, 0u);
}

TEST_F(RelaySessionTest, SendsBeforeTheKeyExchangeAreRefusedNotLeaked) {
    NetDevice& host = AddDevice("host");
    Host(host);
    // No visitor has joined, so no peer has this id. The send must be refused at the host, and the
    // relay's count of 0 shows that nothing went out.
    host.SendText(12345, "to nobody");
    EXPECT_EQ(host.transport->GetStats().refusedSends, 1u);
    EXPECT_EQ(relay->GetStats().forwarded, 0u);
}

// A relay stepped with a wait, gathering after traffic or spinning on after it: nothing is lost or
// reordered whichever path reads the datagrams.
class RelayWakeTest : public RelayWorld, public ::testing::WithParamInterface<std::pair<uint32_t, uint32_t>> {};

TEST_P(RelayWakeTest, ARelayGatheringOrSpinningForwardsThemAllInOrder) {
    RelayServerOptions o;
    o.gatherUs = GetParam().first;
    o.spinUs = GetParam().second;
    StartRelay(o);
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    NetDevice& v = AddDevice("visitor");
    ASSERT_EQ(Join(v, code), OnlineError::None);
    std::vector<std::string> sent;
    for (int i = 0; i < 200; ++i) {
        sent.push_back("update " + std::to_string(i));
        v.SendText(kHostPeer, sent.back());
    }
    // Stepped as the relay executable steps it, with a wait, so that it gathers or spins.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // The time limit keeps a lost message from hanging the test; the comparison after the loop
    // then shows which one is missing.
    while (host.Texts().size() < sent.size() && std::chrono::steady_clock::now() < end) {
        relay->Step(1);
        for (auto& d : devices)
            d->Poll();
    }
    EXPECT_EQ(host.Texts(), sent);
    // A lower bound, since the hello and answer of the key exchange pass through the relay too.
    EXPECT_GE(relay->GetStats().forwarded, sent.size());
}

// (gatherUs, spinUs): gathering, spinning, and both asked for (gathering wins).
INSTANTIATE_TEST_SUITE_P(GatherAndSpin, RelayWakeTest,
                         ::testing::Values(std::pair<uint32_t, uint32_t>{1000, 0}, std::pair<uint32_t, uint32_t>{0, 2000},
                                           std::pair<uint32_t, uint32_t>{250, 2000}));

// A UDP socket held on 127.0.0.1 (0: any free port).
struct HeldPort {
    // Binding to port 0 lets the system choose, and getsockname then tells which port it was. The
    // parameter hides the member, hence this->port, which stays 0 if the bind fails.
    explicit HeldPort(uint16_t port = 0) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            socklen_t len = sizeof a;
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            this->port = ntohs(a.sin_port);
        }
    }
    // The port is held for exactly as long as the object lives, so scopes decide when it is free
    // again.
    ~HeldPort() { close(fd); }
    int fd = -1;
    uint16_t port = 0; // 0: could not be bound
};

// A port that is free and whose next one is free too (a moment ago).
uint16_t FreePortPair() {
    for (int tries = 0; tries < 100; ++tries) {
        HeldPort first;
        // 65535 has no next port: 65535 + 1 wraps to 0 in uint16_t, which would ask for any free
        // port and look like a success.
        if (first.port == 0 || first.port == 65535) continue;
        HeldPort second(uint16_t(first.port + 1));
        // Both sockets close on return, which frees the pair for the caller to bind.
        if (second.port != 0) return first.port;
    }
    // 0 means that no pair turned up in 100 tries; callers must check for it.
    return 0;
}

class FixedPortRelayTest : public RelayWorld {
protected:
    bool StartFixed(uint16_t port, std::string& error) {
        relayLog.SetEcho(false);
        RelayServerOptions o;
        o.bindAddress = "127.0.0.1";
        o.port = port;
        // The assignment destroys an earlier relay before the new one calls Start, so a second
        // call with the same port does not run into the first one's sockets. The endpoint changes
        // only after a successful start.
        relay = std::make_unique<RelayServer>(relayLog, o);
        if (!relay->Start(error)) return false;
        endpoint = RelayEndpoint{"127.0.0.1", relay->Port()};
        return true;
    }
};

// A firewall is opened for two fixed ports: the relay's, and the next one for forwarded datagrams.
TEST_F(FixedPortRelayTest, AFixedPortForwardsOnTheNextOneAndAGameRunsThroughIt) {
    const uint16_t port = FreePortPair();
    ASSERT_NE(port, 0);
    std::string error;
    ASSERT_TRUE(StartFixed(port, error)) << error;
    EXPECT_EQ(relay->Port(), port);
    // The relay must really take the neighbour, for example 40001 for a relay on 40000, and not
    // some free port.
    EXPECT_EQ(relay->ForwardPort(), port + 1);
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    NetDevice& v = AddDevice("visitor");
    ASSERT_EQ(Join(v, code), OnlineError::None);
    v.SendText(kHostPeer, "through port+1");
    ASSERT_TRUE(RunUntil([&] { return host.Texts().size() == 1; }));
    EXPECT_EQ(host.Texts()[0], "through port+1");
    EXPECT_GT(relay->GetStats().forwarded, 0u);
}

TEST_F(FixedPortRelayTest, ATakenForwardingPortIsAClearErrorAndFreesTheRelaysPort) {
    const uint16_t port = FreePortPair();
    ASSERT_NE(port, 0);
    std::string error;
    {
        HeldPort taken(uint16_t(port + 1));
        // Makes sure the port is really held; otherwise the failure expected next would prove
        // nothing.
        ASSERT_EQ(taken.port, port + 1);
        EXPECT_FALSE(StartFixed(port, error));
        // The message must name the address that was taken, port + 1, and not the port that was
        // asked for.
        EXPECT_NE(error.find("127.0.0.1:" + std::to_string(port + 1)), std::string::npos) << error;
        EXPECT_NE(error.find("in use"), std::string::npos) << error;
        EXPECT_NE(error.find("the port after it"), std::string::npos) << error;
    }
    // Nothing was left bound: with the next port free again, the same port starts.
    error.clear();
    EXPECT_TRUE(StartFixed(port, error)) << error;
    EXPECT_EQ(relay->ForwardPort(), port + 1);
}

TEST(RelayReachTest, UnreachableRelayIsReported) {
    // A socket that is bound but never answers stands for a relay that is down.
    Log log;
    log.SetEcho(false);
    RelayServerOptions o;
    RelayServer silent(log, o);
    std::string error;
    // Binding matters: datagrams to a closed local port can be turned down at once, while here
    // they arrive and stay unanswered, so the request has to run into its timeout.
    ASSERT_TRUE(silent.Start(error)) << error;
    const uint16_t port = silent.Port(); // never stepped, so never answers

    test::TempDir dir;
    OnlineServicesOptions so;
    so.dataDir = dir.Path();
    so.relay = RelayEndpoint{"127.0.0.1", port};
    // Far below the 3 s that the loop below allows, so the timeout has room to be reported.
    so.requestTimeout = std::chrono::milliseconds(300);
    OnlineServices online(log, so);
    // The results are read without a Poll, so these two errors must be there when the call
    // returns. They also fix the order: Initialize, then SignIn, then allocations.
    EXPECT_EQ(online.CreateAllocation(4)->error, OnlineError::NotInitialized);
    ASSERT_EQ(online.Initialize(), OnlineError::None);
    EXPECT_EQ(online.CreateAllocation(4)->error, OnlineError::NotSignedIn);
    ASSERT_EQ(online.SignIn(), OnlineError::None);
    bool called = false;
    // The lambda holds called by reference, so the variable must outlive the request.
    auto f = online.CreateAllocation(4, [&](const OnlineResult<RelayAllocation>& r) {
        called = true;
        EXPECT_EQ(r.error, OnlineError::RelayUnreachable);
    });
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!called && std::chrono::steady_clock::now() < end) {
        online.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(called);
    // The returned result must carry the same error that the callback was given.
    EXPECT_EQ(f->error, OnlineError::RelayUnreachable);
}

} // namespace
} // namespace bramble
