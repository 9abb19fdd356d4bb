#include "RawRelayClient.h"
#include "RedisServer.h"
#include "RelayWorld.h"
#include "engine/net/relaywire/JoinCode.h"
#include "relay/RedisRegistry.h"
#include <set>

// Two relays sharing one Redis registry, as a fleet runs them.
namespace bramble {
namespace {

using Kind = TransportEvent::Kind;

class RelayFleetTest : public RelayWorld {
protected:
    void SetUp() override {
        if (!test::RedisServer::Installed())
            GTEST_SKIP() << "redis-server is not installed (scripts/setup.sh installs it)";
        redis = std::make_unique<test::RedisServer>();
        ASSERT_TRUE(redis->Answers());
    }
    RelayServerOptions FleetOptions() {
        RelayServerOptions o;
        o.registry = std::make_shared<RedisRegistry>(relayLog, RedisAddress{"127.0.0.1", redis->Port()});
        return o;
    }
    // Relay A is `relay` (devices use it unless told otherwise); B is the second.
    void StartFleet(RelayServerOptions a, RelayServerOptions b) {
        StartRelay(a);
        b.bindAddress = "127.0.0.1";
        b.port = 0;
        moreRelays.push_back(std::make_unique<RelayServer>(relayLog, b));
        std::string error;
        ASSERT_TRUE(moreRelays[0]->Start(error)) << error;
        endpointB = RelayEndpoint{"127.0.0.1", moreRelays[0]->Port()};
    }
    void StartFleet() { StartFleet(FleetOptions(), FleetOptions()); }
    RelayServer& B() { return *moreRelays[0]; }
    std::function<void()> Step() {
        return [this] { StepAll(); };
    }
    // A host on A and a visitor that asked B, connected to each other.
    struct Game {
        NetDevice& host;
        NetDevice& visitor;
        std::string code;
    };
    Game PlayAcrossTheFleet() {
        NetDevice& host = AddDevice("host");
        const std::string code = Host(host);
        NetDevice& v = AddDevice("visitor", std::chrono::milliseconds(3000), endpointB);
        EXPECT_EQ(Join(v, code), OnlineError::None);
        EXPECT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == 1; }));
        return {host, v, code};
    }
    void Exchange(NetDevice& host, NetDevice& v, const std::string& text) {
        const size_t before = host.Texts().size();
        v.SendText(kHostPeer, text);
        ASSERT_TRUE(RunUntil([&] { return host.Texts().size() == before + 1; }));
        EXPECT_EQ(host.Texts().back(), text);
    }

    std::unique_ptr<test::RedisServer> redis;
    RelayEndpoint endpointB;
};

TEST_F(RelayFleetTest, VisitorAskingTheOtherRelayIsSentToTheHostsAndPlays) {
    StartFleet();
    auto [host, v, code] = PlayAcrossTheFleet();
    ASSERT_FALSE(HasFailure());
    Exchange(host, v, "through the fleet");
    EXPECT_EQ(B().GetStats().redirects, 1u);
    EXPECT_EQ(B().AllocationCount(), 0u);
    EXPECT_EQ(relay->SessionCount(), 2u);
    EXPECT_TRUE(v.log.Contains("held by relay " + relay->Advertised()));

    // A code nobody holds fails at B as it would at A.
    std::string wrong = code;
    wrong[0] = code[0] == 'Z' ? 'Y' : 'Z';
    NetDevice& lost = AddDevice("lost", std::chrono::milliseconds(3000), endpointB);
    EXPECT_EQ(JoinOnly(lost, wrong), OnlineError::JoinCodeNotFound);

    // When the host leaves, the code is gone for the whole fleet.
    host.transport->Shutdown();
    ASSERT_TRUE(RunUntil([&] { return relay->AllocationCount() == 0; }));
    NetDevice& late = AddDevice("late", std::chrono::milliseconds(3000), endpointB);
    EXPECT_EQ(JoinOnly(late, code), OnlineError::JoinCodeNotFound);
}

TEST_F(RelayFleetTest, StaleClaimsAnswerNotFoundWithoutALoop) {
    StartFleet();
    // A stale claim that names B while B holds nothing: B answers "not found", never a loop.
    RedisRegistry direct(relayLog, RedisAddress{"127.0.0.1", redis->Port()});
    ASSERT_EQ(direct.ClaimCode("BCDFGH", {B().Advertised(), 7}, 60'000), RelayRegistry::Claim::Claimed);
    NetDevice& v = AddDevice("visitor", std::chrono::milliseconds(3000), endpointB);
    EXPECT_EQ(JoinOnly(v, "BCDFGH"), OnlineError::JoinCodeNotFound);
    // A claim naming A, where A has nothing either: one redirect, then "not found" from A.
    ASSERT_EQ(direct.ClaimCode("BCDFGJ", {relay->Advertised(), 8}, 60'000), RelayRegistry::Claim::Claimed);
    EXPECT_EQ(JoinOnly(v, "BCDFGJ"), OnlineError::JoinCodeNotFound);
    EXPECT_EQ(B().GetStats().redirects, 1u);
}

TEST_F(RelayFleetTest, AFleetThatDisagreesWithItselfIsNotFollowedRoundInCircles) {
    // A believes it is reached elsewhere, so a claim naming its real address sends the visitor on
    // again from there.
    RelayServerOptions a = FleetOptions();
    a.advertise = "127.0.0.2:9";
    StartFleet(a, FleetOptions());
    RedisRegistry direct(relayLog, RedisAddress{"127.0.0.1", redis->Port()});
    ASSERT_EQ(direct.ClaimCode("BCDFGK", {"127.0.0.1:" + std::to_string(relay->Port()), 9}, 60'000),
              RelayRegistry::Claim::Claimed);
    NetDevice& v = AddDevice("visitor", std::chrono::milliseconds(3000), endpointB);
    EXPECT_EQ(JoinOnly(v, "BCDFGK"), OnlineError::ProtocolError);
    EXPECT_EQ(B().GetStats().redirects, 1u);
    EXPECT_EQ(relay->GetStats().redirects, 1u);
    EXPECT_TRUE(v.log.Contains("more than once"));
}

TEST_F(RelayFleetTest, ThousandAllocationsAcrossTwoRelaysNeverShareACode) {
    // Both relays try the same codes in the same order, so every code is contended.
    auto sequence = [] {
        return [n = 0]() mutable {
            std::string code(kJoinCodeLength, '2');
            int v = n++;
            for (size_t i = 0; i < code.size(); ++i, v /= int(kJoinCodeAlphabet.size()))
                code[code.size() - 1 - i] = kJoinCodeAlphabet[size_t(v) % kJoinCodeAlphabet.size()];
            return code;
        };
    };
    RelayServerOptions a = FleetOptions(), b = FleetOptions();
    for (RelayServerOptions* o : {&a, &b}) {
        o->codes = sequence();
        o->maxPeers = 1200;
        o->maxAllocations = 1000;
        o->maxAllocationsPerAddress = 1000;
        o->maxAllocationsPerPrefix = 1000;
        o->unusedAllocationMs = 10 * 60'000;
    }
    StartFleet(a, b);
    std::map<std::string, std::pair<std::string, uint64_t>> made; // code: relay, allocation
    int duplicates = 0;
    for (int batch = 0; batch < 125; ++batch) {
        RelayServer& r = batch % 2 ? B() : *relay;
        test::RawClient c(r.Port(), Step());
        ASSERT_TRUE(c.connected) << batch;
        for (int i = 0; i < 8; ++i) {
            auto reply = c.Ask(EncodeCreateAllocation(4));
            ASSERT_TRUE(reply && reply->type == RelayFrameType::AllocationCreated) << batch << "/" << i;
            duplicates += !made.emplace(reply->code, std::pair{r.Advertised(), reply->allocationId}).second;
        }
    }
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(made.size(), 1000u);
    EXPECT_EQ(relay->AllocationCount() + B().AllocationCount(), 1000u);
    // The registry agrees on who holds each code.
    RedisRegistry direct(relayLog, RedisAddress{"127.0.0.1", redis->Port()});
    int agreed = 0;
    for (const auto& [code, holder] : made) {
        auto found = direct.FindCode(code);
        agreed += found && *found && (*found)->relay == holder.first && (*found)->allocationId == holder.second;
    }
    EXPECT_EQ(agreed, 1000);
}

TEST_F(RelayFleetTest, FailedJoinLimitCountsAcrossTheFleet) {
    StartFleet();
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    NetDevice& guesserA = AddDevice("guesserA");
    NetDevice& guesserB = AddDevice("guesserB", std::chrono::milliseconds(3000), endpointB);
    for (int i = 0; i < 5; ++i) {
        std::string wrong = code;
        wrong[5] = code[5] == 'Z' ? 'Y' : 'Z';
        wrong[4] = "23456"[i];
        if (wrong == code) wrong[3] = code[3] == 'Z' ? 'Y' : 'Z';
        EXPECT_EQ(JoinOnly(i % 2 ? guesserB : guesserA, wrong), OnlineError::JoinCodeNotFound) << i;
    }
    // Three failures at A and two at B: the address has used its five, on both relays.
    EXPECT_EQ(JoinOnly(guesserA, code), OnlineError::TooManyAttempts);
    EXPECT_EQ(JoinOnly(guesserB, code), OnlineError::TooManyAttempts);
    // Another network is not affected.
    test::RawClient neighbour(endpointB.port, Step(), kRelayProtocolMagic, "127.0.9.1");
    auto redirect = neighbour.Ask(EncodeJoinByCode(code));
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->type, RelayFrameType::Redirect);
}

TEST_F(RelayFleetTest, RegistryDownKeepsRunningGamesRefusesNewOnesAndRecovers) {
    StartFleet();
    auto [host, v, code] = PlayAcrossTheFleet();
    ASSERT_FALSE(HasFailure());

    redis->Kill();
    Exchange(host, v, "still playing");
    NetDevice& newHost = AddDevice("newHost");
    auto f = newHost.online->CreateAllocation(4);
    ASSERT_TRUE(RunUntil([&] { return f->done; }));
    EXPECT_EQ(f->error, OnlineError::ServiceUnavailable);
    NetDevice& newVisitor = AddDevice("newVisitor", std::chrono::milliseconds(3000), endpointB);
    EXPECT_EQ(JoinOnly(newVisitor, code), OnlineError::ServiceUnavailable);
    EXPECT_TRUE(relayLog.Contains("cannot be reached"));
    Exchange(host, v, "still playing after the refusals");

    // Back, and empty: the relays find it again and A tells it about the game it holds.
    ASSERT_TRUE(redis->Start());
    ASSERT_TRUE(RunUntil(
        [&] {
            RedisRegistry direct(relayLog, RedisAddress{"127.0.0.1", redis->Port()});
            auto found = direct.FindCode(code);
            return found && *found;
        },
        8000));
    EXPECT_EQ(Join(newVisitor, code), OnlineError::None);
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == 2; }));
    auto g = newHost.online->CreateAllocation(4);
    ASSERT_TRUE(RunUntil([&] { return g->done; }));
    EXPECT_EQ(g->error, OnlineError::None);
    Exchange(host, v, "and after");
}

// A store that holds its connections and answers nothing: every call to it takes its whole
// time-out, and the relay's requests that need it keep its worker busy. The game on the relay is
// forwarded all the while.
TEST_F(RelayFleetTest, AStalledRegistryNeverHoldsUpForwarding) {
    StartFleet();
    auto [host, v, code] = PlayAcrossTheFleet();
    ASSERT_FALSE(HasFailure());
    size_t forwardedWhileBusy = 0;
    relay->SetForwardTap([&](std::span<uint8_t>) {
        if (relay->RegistryBusy() > 0) ++forwardedWhileBusy;
    });
    redis->Pause();
    NetDevice& newHost = AddDevice("newHost");
    decltype(newHost.online->CreateAllocation(4)) f;
    int sent = 0;
    const size_t before = host.Texts().size();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (forwardedWhileBusy < 20 && std::chrono::steady_clock::now() < end) {
        if (!f || f->done) {
            f = newHost.online->CreateAllocation(4);
        }
        v.SendText(kHostPeer, "while stalled " + std::to_string(sent++));
        StepAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(forwardedWhileBusy, 20u);
    ASSERT_TRUE(RunUntil([&] { return host.Texts().size() == before + size_t(sent); }, 8000));
    for (int i = 0; i < sent; ++i)
        EXPECT_EQ(host.Texts()[before + size_t(i)], "while stalled " + std::to_string(i));
    ASSERT_TRUE(RunUntil([&] { return f->done; }, 8000));
    EXPECT_EQ(f->error, OnlineError::ServiceUnavailable);

    redis->Resume();
    ASSERT_TRUE(RunUntil(
        [&] {
            if (!f->done) return false;
            if (f->error == OnlineError::None) return true;
            f = newHost.online->CreateAllocation(4);
            return false;
        },
        10000));
    Exchange(host, v, "after the stall");
}

} // namespace
} // namespace bramble
