/*
 * Checks the relay's limits at two levels. The first tests call the rate, failure, logging and
 * address helpers directly and pass in the times themselves. The fixture tests drive a running
 * relay with devices and raw clients, and move its clock by adding to nowMs, so a limit of a
 * minute passes at once. After each jump they keep stepping, by RunUntil or Settle, so that the
 * relay can act on the new time.
 */
#include "RawRelayClient.h"
#include "RelayWorld.h"
#include "relay/JoinAttemptLimiter.h"
#include "relay/LocalRegistry.h"
#include "relay/LogThrottle.h"
#include "relay/RedisAddress.h"
#include "relay/TokenBucket.h"

namespace bramble {
namespace {

using Kind = TransportEvent::Kind;

TEST(TokenBucketTest, AllowsTheBurstThenTheSustainedRate) {
    // 120 tokens a second with room for 240. The bucket starts full, so with the time fixed at
    // 5000 exactly 240 of the 1000 tries succeed.
    TokenBucket b(120, 240);
    int taken = 0;
    for (int i = 0; i < 1000; ++i)
        taken += b.Take(5000);
    EXPECT_EQ(taken, 240);
    taken = 0;
    for (uint64_t ms = 5001; ms <= 15000; ++ms)
        taken += b.Take(ms); // one try per millisecond for 10 s
    // Ten seconds at 120 a second make 1200 out of 10,000 tries; the margin of 2 leaves room for
    // rounding.
    EXPECT_NEAR(taken, 1200, 2);
}

NetAddress V4(const char* text) {
    return NetAddress::FromIPv4(inet_addr(text));
}

TEST(JoinAttemptLimiterTest, FiveFailuresPerAddressForAMinute) {
    LocalRegistry registry;
    // The three limits are failures for one address, for its network and for all addresses
    // together. The counts live in the registry, not in the limiter.
    JoinAttemptLimiter l({5, 20, 300}, registry);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l.Check(V4("10.0.0.1"), 1000 + i), JoinVerdict::Allowed);
        l.RecordFailure(V4("10.0.0.1"), 1000 + i);
    }
    EXPECT_EQ(l.Check(V4("10.0.0.1"), 2000), JoinVerdict::Limited);
    EXPECT_EQ(l.Check(V4("10.0.0.2"), 2000), JoinVerdict::Allowed); // a neighbour is unaffected
    // The failures were recorded at 1000 to 1004. At 60'999 the oldest is 59,999 ms old and still
    // counts; at 61'000 it is a full minute old and drops out, which leaves four, one under the
    // limit.
    EXPECT_EQ(l.Check(V4("10.0.0.1"), 60'999), JoinVerdict::Limited);
    EXPECT_EQ(l.Check(V4("10.0.0.1"), 61'000), JoinVerdict::Allowed); // the oldest failure left the window
    // By now all the failures have expired, so maintenance forgets the address and the table does
    // not grow with every address ever seen.
    registry.Maintain(200'000);
    EXPECT_EQ(registry.TrackedAddresses(), 0u);
}

TEST(JoinAttemptLimiterTest, SpentNetworkOrGlobalBudgetLeavesOneGuessPerAddressAndCleanAddressesChecked) {
    struct Case {
        const char* name;
        // The counts stand in the same order as the limits: own address, network, everyone. Five
        // of its own limit an address whatever the rest say. Once the network reaches 20 or the
        // total 300, a single failure of its own is enough, so {1, 20, 20} is limited while {0,
        // 20, 20} still gets its one guess.
        FailureCounts counts;
        JoinVerdict expected;
    };
    const JoinLimits limits{5, 20, 300};
    for (const Case& c : std::vector<Case>{
             {"quiet", {0, 0, 0}, JoinVerdict::Allowed},
             {"four failures of its own", {4, 4, 4}, JoinVerdict::Allowed},
             {"five of its own", {5, 5, 5}, JoinVerdict::Limited},
             {"clean, network spent", {0, 20, 20}, JoinVerdict::Allowed},
             {"one failure, network spent", {1, 20, 20}, JoinVerdict::Limited},
             {"clean, global budget spent", {0, 0, 300}, JoinVerdict::Allowed},
             {"one failure, global budget spent", {1, 1, 300}, JoinVerdict::Limited},
         })
        EXPECT_EQ(JoinAttemptLimiter::Judge(limits, c.counts), c.expected) << c.name;
}

TEST(LogThrottleTest, AFewLinesPerKindAndWindowThenACountOfTheRest) {
    // Three lines per kind in a window of 1000 ms. The window opened at 5000 covers 5999 and ends
    // at 6000.
    LogThrottle t(3, 1000);
    int written = 0;
    for (int i = 0; i < 100; ++i)
        written += t.Allow(RelayLogKind::Malformed, 5000);
    EXPECT_EQ(written, 3);
    EXPECT_TRUE(t.Allow(RelayLogKind::Throttled, 5000)); // each kind has its own allowance
    EXPECT_FALSE(t.Allow(RelayLogKind::Malformed, 5999));
    ASSERT_TRUE(t.Allow(RelayLogKind::Malformed, 6000));
    // 97 of the first hundred were held back, and the one at 5999 makes 98. Taking the note resets
    // the count for that kind, so the second call returns nothing, while the total keeps its
    // value.
    EXPECT_EQ(t.TakeSuppressedNote(RelayLogKind::Malformed), " (98 similar lines suppressed)");
    EXPECT_EQ(t.TakeSuppressedNote(RelayLogKind::Malformed), "");
    EXPECT_EQ(t.TotalSuppressed(), 98u);
}

TEST(RedisAddressTest, OnlyRedisUrlsWithAHostAndAValidPort) {
    auto a = RedisAddress::Parse("redis://10.0.0.5:6380");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, "10.0.0.5");
    EXPECT_EQ(a->port, 6380);
    // Without a port the default of 6379 applies.
    EXPECT_EQ(RedisAddress::Parse("redis://cache.example")->port, 6379);
    // Refused in turn: another scheme, no host, a port without a host, port zero, a port over
    // 65535, characters after the number, a user name, and no scheme at all.
    for (const char* bad : {"http://h:1", "redis://", "redis://:6379", "redis://h:0", "redis://h:70000",
                            "redis://h:12x", "redis://user@h:1", "h:6379"})
        EXPECT_FALSE(RedisAddress::Parse(bad)) << bad;
}

TEST(NetAddressTest, PrefixesAreTheSlash24AndTheSlash64) {
    EXPECT_TRUE(V4("10.1.2.3").SamePrefix(V4("10.1.2.200")));
    EXPECT_FALSE(V4("10.1.2.3").SamePrefix(V4("10.1.3.3")));
    // Neighbours share a prefix but must keep separate address keys, or one could use up the
    // other's failures.
    EXPECT_NE(V4("10.1.2.3").AddressKey(), V4("10.1.2.4").AddressKey());
    // The first eight bytes are the /64, so index 7 is the last byte of the network and index 15
    // the last of the host.
    std::array<uint8_t, 16> a{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1}, b = a, c = a;
    b[15] = 9;  // same /64, another host
    c[7] = 2;   // the next /64
    EXPECT_TRUE(NetAddress::FromIPv6(a).SamePrefix(NetAddress::FromIPv6(b)));
    EXPECT_FALSE(NetAddress::FromIPv6(a).SamePrefix(NetAddress::FromIPv6(c)));
    // An IPv4 network never counts as an IPv6 one, even with the same leading bytes.
    EXPECT_NE(V4("0.0.0.0").PrefixKey(), NetAddress::FromIPv6({}).PrefixKey());
}

class RelayLimitsTest : public RelayWorld {
protected:
    void SetUp() override {
        // Set before the relay starts, so that it runs on nowMs from the beginning.
        fakeClock = true;
        StartRelay();
    }
};

TEST_F(RelayLimitsTest, FailedJoinsFromOneAddressAreLimited) {
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    std::string wrong = code;
    NetDevice& guesser = AddDevice("guesser");
    for (int i = 0; i < 5; ++i) {
        // The last character always differs from the real one, so no guess can hit the code by
        // chance. The character before it takes a new value each round, which makes five different
        // guesses.
        wrong[5] = code[5] == 'Z' ? 'Y' : 'Z';
        wrong[4] = "23456"[i];
        if (wrong == code) wrong[3] = code[3] == 'Z' ? 'Y' : 'Z';
        EXPECT_EQ(JoinOnly(guesser, wrong), OnlineError::JoinCodeNotFound) << i;
    }
    // Even the right code is refused now, so guessing cannot go on.
    EXPECT_EQ(JoinOnly(guesser, code), OnlineError::TooManyAttempts);
    EXPECT_GE(relay->GetStats().refusedForLimit, 1u);
    // The clock stood still during the guesses, so one jump past the minute expires all five
    // failures together.
    nowMs += 61'000;
    EXPECT_EQ(Join(guesser, code), OnlineError::None);
}

TEST_F(RelayLimitsTest, FloodingVisitorIsThrottledWithoutSlowingOthers) {
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    NetDevice& flooder = AddDevice("flooder");
    NetDevice& calm = AddDevice("calm");
    ASSERT_EQ(Join(flooder, code), OnlineError::None);
    ASSERT_EQ(Join(calm, code), OnlineError::None);
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == 2; }));
    PeerId flooderPeer = 0, calmPeer = 0;
    // Zero stands for not yet seen: the first Connected event is taken as the flooder's and the
    // next as the calm visitor's. This relies on the flooder having joined first.
    for (const auto& e : host.events)
        if (e.kind == Kind::Connected) (flooderPeer == 0 ? flooderPeer : calmPeer) = e.peer;

    // The relay's clock stands still, so exactly the burst (less the hello already sent) gets
    // through; what it drops the flooder's end keeps for later, so nothing is lost or reordered.
    for (int i = 0; i < 1000; ++i)
        flooder.SendText(kHostPeer, "flood " + std::to_string(i));
    // Sent after the flood is queued, so these twenty arrive only if the flooder's limit is its
    // own.
    for (int i = 0; i < 20; ++i)
        calm.SendText(kHostPeer, "calm " + std::to_string(i));
    ASSERT_TRUE(RunUntil([&] { return host.Texts(calmPeer).size() == 20; }));
    const size_t burst = 480 - 1;
    // Waiting for the throttled count as well proves that the relay really turned messages away,
    // not that the rest were merely late.
    ASSERT_TRUE(RunUntil([&] { return host.Texts(flooderPeer).size() == burst && relay->GetStats().throttled > 0; }));
    // Gives surplus messages time to arrive; without this pause the equality below could pass too
    // early.
    Settle(300);
    EXPECT_EQ(host.Texts(flooderPeer).size(), burst);
    EXPECT_TRUE(relayLog.Contains("over its message rate"));
    // Comparing each text with its index catches gaps and repeats as well as a changed order.
    auto inOrder = [&] {
        auto texts = host.Texts(flooderPeer);
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] != "flood " + std::to_string(i)) return false;
        return true;
    };
    EXPECT_TRUE(inOrder());

    // One second later the flooder gets its sustained rate again, and its backlog moves on.
    nowMs += 1000;
    ASSERT_TRUE(RunUntil([&] { return host.Texts(flooderPeer).size() > burst; }, 8000));
    Settle(300);
    // One second adds at most 240 to the 479 already delivered, so no more than 719 of the 1000
    // may have arrived.
    EXPECT_LE(host.Texts(flooderPeer).size(), burst + 240);
    EXPECT_TRUE(inOrder());
}

TEST_F(RelayLimitsTest, AllocationNobodyHostsExpiresAfterAMinute) {
    NetDevice& host = AddDevice("host");
    auto f = host.online->CreateAllocation(4);
    ASSERT_TRUE(RunUntil([&] { return f->done; }));
    ASSERT_EQ(f->error, OnlineError::None);
    // 59 seconds keep the allocation and 61 lose it, which pins the limit between the two.
    nowMs += 59 * 1000;
    Settle(50);
    EXPECT_EQ(relay->AllocationCount(), 1u);
    nowMs += 2 * 1000;
    Settle(50);
    EXPECT_EQ(relay->AllocationCount(), 0u);
    host.transport = host.online->CreateHostTransport(f->value);
    std::string error;
    // Starting succeeds although the allocation is gone, because the refusal comes from the relay
    // later and shows up as the Failed state.
    ASSERT_TRUE(host.transport->StartHost(error));
    ASSERT_TRUE(RunUntil([&] { return host.transport->GetState() == RelayTransport::State::Failed; }));
    EXPECT_EQ(host.transport->LastError(), OnlineError::JoinCodeNotFound);
}

TEST_F(RelayLimitsTest, StrangersAndJunkAreTurnedAway) {
    auto step = [this] { StepAll(); };
    // Another protocol gets no cookie, so it never holds a connection.
    test::RawClient wrongProtocol(relay->Port(), step, 0x12345678);
    // The missing cookie and the unused slots show that the stranger was turned away before it
    // cost the relay a connection.
    EXPECT_FALSE(wrongProtocol.cookie);
    EXPECT_EQ(relay->PeerSlotsInUse(), 0u);

    test::RawClient junk(relay->Port(), step);
    ASSERT_TRUE(junk.connected);
    // Data before binding, unpadded requests and unknown frames: dropped, then the connection closed.
    junk.Send(EncodeData(0, std::vector<uint8_t>(100, 1)));
    for (int i = 0; i < 20; ++i)
        junk.Send({uint8_t(RelayFrameType::CreateAllocation), 4});
    ASSERT_TRUE(junk.WaitFor([&] { return junk.disconnected; }));
    EXPECT_TRUE(junk.frames.empty()); // no answer to anything it sent
    EXPECT_EQ(relay->GetStats().forwarded, 0u);
    EXPECT_EQ(relay->AllocationCount(), 0u);

    // A stolen allocation id with a guessed token gets nothing and counts as a failed join.
    NetDevice& host = AddDevice("host");
    Host(host);
    test::RawClient binder(relay->Port(), step);
    ASSERT_TRUE(binder.connected);
    RelayToken guess{};
    // Unlike the junk above, this request is well formed, so it gets a Refused reply and not
    // silence.
    auto reply = binder.Ask(EncodeBind(1, guess));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type, RelayFrameType::Refused);
    // Exactly one: the junk client's dropped frames did not count as failed joins.
    EXPECT_EQ(relay->GetStats().failedJoins, 1u);
}

TEST_F(RelayLimitsTest, VisitorThatNeverCompletesTheKeyExchangeLosesItsPlace) {
    // The short time-out makes the host give up on a silent visitor quickly. It runs without nowMs
    // being moved.
    NetDevice& host = AddDevice("host", std::chrono::milliseconds(300));
    // Room for a single visitor, so the squatter alone fills the game.
    const std::string code = Host(host, 1);
    test::RawClient squatter(relay->Port(), [this] { StepAll(); });
    ASSERT_TRUE(squatter.connected);
    auto accepted = squatter.Ask(EncodeJoinByCode(code));
    ASSERT_TRUE(accepted && accepted->type == RelayFrameType::JoinAccepted);
    squatter.Send(EncodeBind(accepted->allocationId, accepted->token));
    NetDevice& blocked = AddDevice("blocked");
    // The second frame is the answer to the bind. Trying the other visitor before it arrives would
    // race with the squatter for the place.
    ASSERT_TRUE(RunUntil([&] {
        squatter.Service();
        return squatter.frames.size() >= 2;
    }));
    EXPECT_EQ(JoinOnly(blocked, code), OnlineError::AllocationFull);

    // It never says hello, so the host removes it and the place is free again.
    ASSERT_TRUE(RunUntil([&] {
        squatter.Service();
        return squatter.disconnected;
    }));
    EXPECT_TRUE(host.log.Contains("did not complete the key exchange"));
    EXPECT_EQ(Join(blocked, code), OnlineError::None);
    // The squatter never counted as connected for the host; the one event belongs to the visitor
    // that took its place.
    EXPECT_EQ(host.Count(Kind::Connected), 1u);
}

TEST_F(RelayLimitsTest, ConnectionsThatNeverBindAreClosed) {
    test::RawClient idle(relay->Port(), [this] { StepAll(); });
    ASSERT_TRUE(idle.connected);
    // The relay counts from when it saw the connection, which is a moment after the client did.
    RunUntil(
        [&] {
            idle.Service();
            return false;
        },
        100);
    nowMs += 16'000;
    ASSERT_TRUE(RunUntil([&] {
        idle.Service();
        return idle.disconnected;
    }));
    EXPECT_TRUE(relayLog.Contains("never bound"));
}

} // namespace
} // namespace bramble
