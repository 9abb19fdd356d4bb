#include "RawRelayClient.h"
#include "RelayWorld.h"
#include "engine/net/enet/ForwardMac.h"

// What an attacker can do to a relay, each answered without costing a real host and visitor their
// game. Attackers send from their own loopback addresses (127.0.5.x and up); the players use
// 127.0.0.1.
namespace bramble {
namespace {

using Kind = TransportEvent::Kind;

class RelayAttackTest : public RelayWorld {
protected:
    void SetUp() override { fakeClock = true; }
    std::function<void()> Step() {
        return [this] { StepAll(); };
    }
    // Two raw clients of one allocation, bound by hand as its host and a visitor (from visitorFrom).
    struct BoundPair {
        std::unique_ptr<test::RawClient> host, visitor;
        std::optional<RelayFrame> hostBound, bound;
    };
    bool BindPair(BoundPair& p, const std::string& visitorFrom) {
        p.host = std::make_unique<test::RawClient>(relay->Port(), Step());
        auto created = p.host->Ask(EncodeCreateAllocation(4));
        if (!created || created->type != RelayFrameType::AllocationCreated) return false;
        p.hostBound = p.host->Ask(EncodeBind(created->allocationId, created->token));
        if (!p.hostBound || p.hostBound->type != RelayFrameType::BindAccepted) return false;
        p.visitor = std::make_unique<test::RawClient>(relay->Port(), Step(), kRelayProtocolMagic, visitorFrom);
        auto joined = p.visitor->Ask(EncodeJoinByCode(created->code));
        if (!joined || joined->type != RelayFrameType::JoinAccepted) return false;
        p.bound = p.visitor->Ask(EncodeBind(joined->allocationId, joined->token));
        return p.bound && p.bound->type == RelayFrameType::BindAccepted;
    }
    // A host and a visitor that exchange a message both ways.
    void PlayersStillPlay() {
        NetDevice& host = AddDevice("host" + std::to_string(devices.size()));
        const std::string code = Host(host);
        ASSERT_FALSE(code.empty());
        NetDevice& v = AddDevice("visitor" + std::to_string(devices.size()));
        ASSERT_EQ(Join(v, code), OnlineError::None);
        ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == 1; }));
        v.SendText(kHostPeer, "ping");
        ASSERT_TRUE(RunUntil([&] { return host.Texts().size() == 1; }));
        host.SendText(host.events.front().peer, "pong");
        ASSERT_TRUE(RunUntil([&] { return v.Texts(kHostPeer).size() == 1; }));
    }
};

// A forwarded datagram made by hand: header, payload text, MAC under key.
std::vector<uint8_t> MakeForwarded(uint16_t slot, uint32_t connection, uint64_t counter, const ForwardKey& key,
                                   const std::string& text) {
    std::vector<uint8_t> d;
    EncodeForwardHeader({slot, connection, counter, {}}, d);
    d.insert(d.end(), text.begin(), text.end());
    WriteForwardMac(key, d);
    return d;
}

TEST_F(RelayAttackTest, ConnectsWithoutTheCookieOfTheirAddressHoldNothing) {
    StartRelay();
    test::UdpSocket spoofer("127.0.5.1");
    // Guessed cookies, and a cookie fetched for one address but sent from another.
    test::RawClient honest(relay->Port(), Step(), kRelayProtocolMagic, "127.0.5.2", false);
    ASSERT_TRUE(honest.cookie);
    // In bursts the socket's buffer holds, so that every one of them is read and judged.
    for (uint32_t i = 0; i < 1100; ++i) {
        spoofer.SendTo(relay->Port(), MakeEnetConnect(i == 0 ? *honest.cookie : i * 2654435761u));
        if (i % 100 == 99) RunUntil([&] { return relay->GetStats().badCookies >= i; }, 2000);
    }
    ASSERT_TRUE(RunUntil([&] { return relay->GetStats().badCookies >= 1100; }));
    // Only the one honest half-open attempt holds a slot (and only for a few seconds).
    EXPECT_LE(relay->PeerSlotsInUse(), 1u);
    PlayersStillPlay();
}

TEST_F(RelayAttackTest, CookieAnswersAreNeverLargerThanTheirRequests) {
    StartRelay();
    test::UdpSocket s("127.0.5.3");
    s.SendTo(relay->Port(), EncodeCookieRequest(kRelayProtocolMagic));
    std::optional<std::vector<uint8_t>> answer;
    ASSERT_TRUE(RunUntil([&] { return (answer = s.Receive()).has_value(); }));
    EXPECT_LE(answer->size(), EncodeCookieRequest(kRelayProtocolMagic).size());
    // An unpadded request is not answered at all.
    auto shortRequest = EncodeCookieRequest(kRelayProtocolMagic);
    shortRequest.resize(8);
    s.SendTo(relay->Port(), shortRequest);
    Settle(100);
    EXPECT_FALSE(s.Receive());
}

TEST_F(RelayAttackTest, CookieRequestFloodsAreAnsweredOnlyUpToTheirNetworksShare) {
    RelayServerOptions o;
    o.cookieBurstPerPrefix = 50;
    StartRelay(o);
    test::UdpSocket flooder("127.0.5.30");
    for (int i = 0; i < 1000; ++i) {
        flooder.SendTo(relay->Port(), EncodeCookieRequest(kRelayProtocolMagic));
        if (i % 100 == 99)
            RunUntil([&] { return relay->GetStats().cookiesSent + relay->GetStats().cookiesThrottled >= uint64_t(i); }, 2000);
    }
    const auto& st = relay->GetStats();
    ASSERT_TRUE(RunUntil([&] { return st.cookiesSent + st.cookiesThrottled >= 1000; }));
    // The relay's clock stands still, so the network gets its burst and nothing more.
    EXPECT_EQ(st.cookiesSent, 50u);
    EXPECT_EQ(st.cookiesThrottled, 950u);
    PlayersStillPlay(); // another network is answered as ever
}

TEST_F(RelayAttackTest, HalfOpenConnectionsAreCappedPerAddressAndDroppedSoon) {
    RelayServerOptions o;
    o.maxConnectionsPerAddress = 4;
    o.maxConnectionsPerPrefix = 6;
    StartRelay(o);
    std::vector<std::unique_ptr<test::RawClient>> stuck;
    for (int i = 0; i < 10; ++i)
        stuck.push_back(std::make_unique<test::RawClient>(relay->Port(), Step(), kRelayProtocolMagic,
                                                          "127.0.5.10", false));
    Settle(200);
    EXPECT_EQ(relay->PeerSlotsInUse(), 4u);
    int busy = 0;
    for (auto& c : stuck)
        busy += c->busy;
    EXPECT_EQ(busy, 6);
    // A neighbour on the same network gets only what is left of the network's share.
    std::vector<std::unique_ptr<test::RawClient>> near;
    for (int i = 0; i < 4; ++i)
        near.push_back(std::make_unique<test::RawClient>(relay->Port(), Step(), kRelayProtocolMagic,
                                                         "127.0.5.11", true));
    EXPECT_EQ(relay->PeerSlotsInUse(), 6u);
    EXPECT_TRUE(near[0]->connected && near[1]->connected);
    EXPECT_TRUE(near[2]->busy && near[3]->busy);
    PlayersStillPlay();

    // Seen on one maintenance pass, gone on the first one five seconds later.
    nowMs += 1000;
    Settle(100);
    nowMs += 5000;
    Settle(100);
    EXPECT_EQ(relay->GetStats().halfOpenDropped, 4u);
    // Whatever was stuck is gone; the completed ones stay.
    test::RawClient again(relay->Port(), Step(), kRelayProtocolMagic, "127.0.5.10", true);
    EXPECT_TRUE(again.connected);
}

TEST_F(RelayAttackTest, OneAddressCannotTakeEveryAllocationAndUnboundOnesExpire) {
    RelayServerOptions o;
    o.maxAllocationsPerAddress = 3;
    o.maxAllocationsPerPrefix = 5;
    StartRelay(o);
    auto create = [&](const char* from) {
        test::RawClient c(relay->Port(), Step(), kRelayProtocolMagic, from);
        auto reply = c.Ask(EncodeCreateAllocation(4));
        return reply && reply->type == RelayFrameType::AllocationCreated;
    };
    int made = 0;
    for (int i = 0; i < 8; ++i)
        made += create("127.0.6.1");
    EXPECT_EQ(made, 3);
    made = 0;
    for (int i = 0; i < 8; ++i)
        made += create("127.0.6.2");
    EXPECT_EQ(made, 2); // what the network had left
    EXPECT_EQ(relay->AllocationCount(), 5u);
    PlayersStillPlay();

    // Nobody binds them: after a minute they are gone and the attacker's share is free again.
    nowMs += 61'000;
    Settle(100);
    EXPECT_EQ(relay->AllocationCount(), 1u); // the players' game
    EXPECT_TRUE(create("127.0.6.1"));
}

TEST_F(RelayAttackTest, FloodsOfJunkAndOversizedDatagramsWriteAFewLinesThatCountTheRest) {
    StartRelay();
    test::UdpSocket flooder("127.0.5.20");
    const std::vector<uint8_t> junk = {0x42, 'R', 'X', 0, 1, 2, 3};
    const std::vector<uint8_t> oversized(5000, 0x07);
    const auto& st = relay->GetStats();
    for (int i = 0; i < 2000; ++i) {
        flooder.SendTo(relay->Port(), junk);
        flooder.SendTo(relay->Port(), oversized);
        if (i % 20 == 19)
            RunUntil([&] { return st.malformed >= uint64_t(i) && st.socketErrors >= uint64_t(i); }, 2000);
    }
    ASSERT_TRUE(RunUntil([&] { return st.malformed >= 2000 && st.socketErrors >= 2000; }));
    nowMs += 1500; // the next line of each kind says how many were left out
    flooder.SendTo(relay->Port(), junk);
    flooder.SendTo(relay->Port(), oversized);
    Settle(100);
    EXPECT_LT(relayLog.Lines().size(), 40u);
    EXPECT_TRUE(relayLog.Contains("similar lines suppressed"));
    EXPECT_GT(relay->SuppressedLogLines(), 1000u);
    PlayersStillPlay();
}

// Two bound raw clients of one allocation, as host and visitor, and datagrams made by hand: only a
// header with the sender's slot, address, connection, a fresh counter and its MAC is forwarded.
TEST_F(RelayAttackTest, ForwardedDatagramsWithFalseOrReplayedHeadersAreDropped) {
    StartRelay();
    BoundPair pair;
    ASSERT_TRUE(BindPair(pair, "127.0.5.30"));
    test::RawClient& host = *pair.host;
    test::RawClient& visitor = *pair.visitor;
    const std::optional<RelayFrame>& hostBound = pair.hostBound;
    const std::optional<RelayFrame>& bound = pair.bound;
    ASSERT_NE(bound->forwardKey, hostBound->forwardKey);

    const auto make = MakeForwarded;
    const auto& st = relay->GetStats();
    const uint16_t fwd = bound->forwardPort;
    ASSERT_EQ(fwd, relay->ForwardPort());
    const uint16_t slot = bound->forwardSlot;
    const uint32_t self = bound->connectionId;
    const auto good = make(slot, self, 1, bound->forwardKey, "up 1");
    visitor.SendDatagram(fwd, good);
    ASSERT_TRUE(host.WaitFor([&] { return host.datagrams.size() == 1; }));
    EXPECT_EQ(host.datagrams[0], good); // sent on exactly as it came

    auto forgedMac = make(slot, self, 2, bound->forwardKey, "up 2");
    forgedMac[kForwardMacCovers] ^= 1;
    test::UdpSocket elsewhere("127.0.5.31");
    struct Case {
        const char* what;
        std::function<void()> send;
        const uint64_t* counter;
    } cases[] = {
        {"the same datagram again", [&] { visitor.SendDatagram(fwd, good); }, &st.replayed},
        {"a MAC that does not match", [&] { visitor.SendDatagram(fwd, forgedMac); }, &st.spoofed},
        {"a valid header from another address",
         [&] { elsewhere.SendTo(fwd, make(slot, self, 3, bound->forwardKey, "up 3")); }, &st.spoofed},
        {"another visitor's connection", [&] { visitor.SendDatagram(fwd, make(slot, self + 1, 4, bound->forwardKey, "x")); },
         &st.spoofed},
        {"another peer's slot", [&] { visitor.SendDatagram(fwd, make(hostBound->forwardSlot, self, 5, bound->forwardKey, "x")); },
         &st.spoofed},
        {"a slot nobody holds", [&] { visitor.SendDatagram(fwd, make(1000, self, 6, bound->forwardKey, "x")); }, &st.spoofed},
        {"a datagram shorter than the header", [&] { visitor.SendDatagram(fwd, {kForwardTag0, kForwardTag1, 1, 2}); },
         &st.malformed},
    };
    for (const Case& c : cases) {
        const uint64_t before = *c.counter, forwarded = st.forwarded;
        c.send();
        EXPECT_TRUE(RunUntil([&] { return *c.counter == before + 1; }, 1000)) << c.what;
        EXPECT_EQ(st.forwarded, forwarded) << c.what;
    }
    // A flood of replays writes a few lines, and the pair still talks both ways afterwards.
    for (int i = 0; i < 500; ++i)
        visitor.SendDatagram(fwd, good);
    ASSERT_TRUE(RunUntil([&] { return st.replayed >= 501; }));
    EXPECT_LE(relayLog.Count("replayed forwarded datagram"), 10u);
    visitor.SendDatagram(fwd, make(slot, self, 7, bound->forwardKey, "up 7"));
    const auto down = make(hostBound->forwardSlot, self, 1, hostBound->forwardKey, "down 1");
    host.SendDatagram(fwd, down);
    ASSERT_TRUE(host.WaitFor([&] {
        visitor.Service();
        return host.datagrams.size() == 2 && visitor.datagrams.size() == 1;
    }));
    EXPECT_EQ(visitor.datagrams[0], down);
}

// A relay taking datagrams over IPv6 too: a visitor's datagrams from ::1 reach the host and the
// host's answers go back to where they came from; over IPv6 the MAC and counter still decide, and
// the visitor going back to IPv4 is followed as well.
TEST_F(RelayAttackTest, ForwardedDatagramsTravelOverIPv6WithTheSameChecks) {
    test::UdpSocket v6("::1");
    if (!v6.Bound()) GTEST_SKIP() << "no IPv6 loopback on this machine";
    RelayServerOptions o;
    o.bindAddress6 = "::1";
    StartRelay(o);
    BoundPair pair;
    ASSERT_TRUE(BindPair(pair, "127.0.5.40"));
    test::RawClient& host = *pair.host;
    test::RawClient& visitor = *pair.visitor;
    const std::optional<RelayFrame>& hostBound = pair.hostBound;
    const std::optional<RelayFrame>& bound = pair.bound;
    const uint16_t fwd = bound->forwardPort, slot = bound->forwardSlot;
    const uint32_t self = bound->connectionId;
    const auto& st = relay->GetStats();

    const auto up = MakeForwarded(slot, self, 1, bound->forwardKey, "up over IPv6");
    v6.SendTo(fwd, up);
    ASSERT_TRUE(host.WaitFor([&] { return host.datagrams.size() == 1; }));
    EXPECT_EQ(host.datagrams[0], up);
    const auto down = MakeForwarded(hostBound->forwardSlot, self, 1, hostBound->forwardKey, "down to IPv6");
    host.SendDatagram(fwd, down);
    std::optional<std::vector<uint8_t>> got;
    ASSERT_TRUE(RunUntil([&] { return (got = v6.Receive()).has_value(); }));
    EXPECT_EQ(*got, down);

    auto forged = MakeForwarded(slot, self, 2, bound->forwardKey, "forged");
    forged[kForwardMacCovers] ^= 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const uint64_t* counter;
    } cases[] = {{"the same datagram again", up, &st.replayed},
                 {"a MAC that does not match", forged, &st.spoofed},
                 {"the host's slot with the visitor's key", MakeForwarded(hostBound->forwardSlot, self, 3, bound->forwardKey, "x"),
                  &st.spoofed},
                 {"a datagram shorter than the header", {kForwardTag0, kForwardTag1, 1, 2}, &st.malformed}};
    for (const Case& c : cases) {
        const uint64_t before = *c.counter, forwarded = st.forwarded;
        v6.SendTo(fwd, c.bytes);
        EXPECT_TRUE(RunUntil([&] { return *c.counter == before + 1; }, 1000)) << c.what;
        EXPECT_EQ(st.forwarded, forwarded) << c.what;
    }

    // Back on IPv4: the host's next answer follows the visitor there.
    visitor.SendDatagram(fwd, MakeForwarded(slot, self, 4, bound->forwardKey, "up over IPv4"));
    ASSERT_TRUE(host.WaitFor([&] { return host.datagrams.size() == 2; }));
    const auto down2 = MakeForwarded(hostBound->forwardSlot, self, 2, hostBound->forwardKey, "down to IPv4");
    host.SendDatagram(fwd, down2);
    ASSERT_TRUE(host.WaitFor([&] {
        visitor.Service();
        return visitor.datagrams.size() == 1;
    }));
    EXPECT_EQ(visitor.datagrams[0], down2);
    EXPECT_FALSE(v6.Receive().has_value());
}

TEST_F(RelayAttackTest, AnIPv6DatagramAddressThatIsNoneIsAClearError) {
    Log log;
    log.SetEcho(false);
    for (const char* address : {"127.0.0.1", "not-an-address"}) {
        RelayServerOptions o;
        o.bindAddress6 = address;
        RelayServer r(log, o);
        std::string error;
        EXPECT_FALSE(r.Start(error)) << address;
        EXPECT_NE(error.find("not an IPv6 address"), std::string::npos) << error;
    }
}

// Guesses from the addresses of one network, then from everywhere, and a real visitor with the
// right code in the middle of it.
TEST_F(RelayAttackTest, GuessingFromManyAddressesSpendsBudgetsWithoutLockingOutTheRightCode) {
    RelayServerOptions o;
    o.joinLimits = {5, 20, 40};
    o.cookieBurstPerPrefix = 1000; // the relay's clock stands still; every guess gets its connection
    StartRelay(o);
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    std::string wrong = code;
    wrong[0] = code[0] == 'Z' ? 'Y' : 'Z';
    auto guess = [&](const std::string& from, const std::string& text) {
        test::RawClient c(relay->Port(), Step(), kRelayProtocolMagic, from);
        auto reply = c.Ask(EncodeJoinByCode(text));
        if (!reply) return RelayRefusal::BadRequest;
        if (reply->type == RelayFrameType::JoinAccepted) return RelayRefusal(0);
        return reply->reason;
    };
    // 21 addresses of one /24, each trying as much as it may.
    int checked = 0;
    for (int a = 1; a <= 21; ++a)
        for (int i = 0; i < 6; ++i)
            checked += guess("127.0.7." + std::to_string(a), wrong) == RelayRefusal::NotFound;
    // Four addresses used their five, the network's budget was spent, then one guess each.
    EXPECT_EQ(checked, 4 * 5 + 17);
    // A neighbour on that network that has not guessed has its right code accepted.
    EXPECT_EQ(guess("127.0.7.99", code), RelayRefusal(0));
    // A guesser that spent its allowance is refused even the right code.
    EXPECT_EQ(guess("127.0.7.1", code), RelayRefusal::TooManyAttempts);

    // Other networks are not held back by that one, until the global budget is spent too.
    checked = 0;
    for (int n = 0; n < 10; ++n)
        for (int i = 0; i < 2; ++i)
            checked += guess("127.0." + std::to_string(20 + n) + ".1", wrong) == RelayRefusal::NotFound;
    // 37 of the 40 were spent: the first network guesses twice, the second once and spends the
    // rest, and from then on every address has one guess.
    EXPECT_EQ(checked, 2 + 1 + 8);
    EXPECT_EQ(guess("127.0.40.1", code), RelayRefusal(0));
    EXPECT_EQ(relay->GetStats().failedJoins, uint64_t(4 * 5 + 17 + checked));
}

} // namespace
} // namespace bramble
