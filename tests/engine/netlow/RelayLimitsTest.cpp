#include "RelayWorld.h"
#include "relay/JoinAttemptLimiter.h"
#include "relay/TokenBucket.h"
#include <enet/enet.h>

namespace bramble {
namespace {

using Kind = TransportEvent::Kind;

TEST(TokenBucketTest, AllowsTheBurstThenTheSustainedRate) {
    TokenBucket b(120, 240);
    int taken = 0;
    for (int i = 0; i < 1000; ++i)
        taken += b.Take(5000);
    EXPECT_EQ(taken, 240);
    taken = 0;
    for (uint64_t ms = 5001; ms <= 15000; ++ms)
        taken += b.Take(ms); // one try per millisecond for 10 s
    EXPECT_NEAR(taken, 1200, 2);
}

TEST(JoinAttemptLimiterTest, BlocksAfterFiveFailuresPerAddressForAMinute) {
    JoinAttemptLimiter l(5, 60'000);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(l.Allowed(1, 1000 + i));
        l.RecordFailure(1, 1000 + i);
    }
    EXPECT_FALSE(l.Allowed(1, 2000));
    EXPECT_TRUE(l.Allowed(2, 2000)); // another address is unaffected
    EXPECT_FALSE(l.Allowed(1, 60'999));
    EXPECT_TRUE(l.Allowed(1, 61'000)); // the oldest failure left the window
    l.Prune(200'000);
    EXPECT_EQ(l.TrackedAddresses(), 0u);
}

class RelayLimitsTest : public RelayWorld {
protected:
    void SetUp() override {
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
        wrong[5] = code[5] == 'Z' ? 'Y' : 'Z';
        wrong[4] = "23456"[i];
        if (wrong == code) wrong[3] = code[3] == 'Z' ? 'Y' : 'Z';
        EXPECT_EQ(JoinOnly(guesser, wrong), OnlineError::JoinCodeNotFound) << i;
    }
    // Even the right code is refused now, so guessing cannot go on.
    EXPECT_EQ(JoinOnly(guesser, code), OnlineError::TooManyAttempts);
    EXPECT_GE(relay->GetStats().refusedForLimit, 1u);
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
    for (const auto& e : host.events)
        if (e.kind == Kind::Connected) (flooderPeer == 0 ? flooderPeer : calmPeer) = e.peer;

    // The relay's clock stands still, so exactly the burst (less the hello already sent) gets through.
    for (int i = 0; i < 1000; ++i)
        flooder.SendText(kHostPeer, "flood " + std::to_string(i));
    for (int i = 0; i < 20; ++i)
        calm.SendText(kHostPeer, "calm " + std::to_string(i));
    ASSERT_TRUE(RunUntil([&] { return host.Texts(calmPeer).size() == 20; }));
    ASSERT_TRUE(
        RunUntil([&] { return relay->GetStats().throttled + relay->GetStats().forwarded >= 1000 + 20; }));
    Settle();
    EXPECT_EQ(host.Texts(flooderPeer).size(), 239u);
    EXPECT_EQ(relay->GetStats().throttled, 1000u - 239u);

    // One second later the flooder gets its sustained rate again.
    nowMs += 1000;
    for (int i = 0; i < 300; ++i)
        flooder.SendText(kHostPeer, "again " + std::to_string(i));
    Settle(400);
    EXPECT_EQ(host.Texts(flooderPeer).size(), 239u + 120u);
}

TEST_F(RelayLimitsTest, AllocationNobodyHostsExpiresAfterThirtyMinutes) {
    NetDevice& host = AddDevice("host");
    auto f = host.online->CreateAllocation(4);
    ASSERT_TRUE(RunUntil([&] { return f->done; }));
    ASSERT_EQ(f->error, OnlineError::None);
    nowMs += 29 * 60 * 1000;
    Settle(50);
    EXPECT_EQ(relay->AllocationCount(), 1u);
    nowMs += 61 * 1000;
    Settle(50);
    EXPECT_EQ(relay->AllocationCount(), 0u);
    host.transport = host.online->CreateHostTransport(f->value);
    std::string error;
    ASSERT_TRUE(host.transport->StartHost(error));
    ASSERT_TRUE(RunUntil([&] { return host.transport->GetState() == RelayTransport::State::Failed; }));
    EXPECT_EQ(host.transport->LastError(), OnlineError::JoinCodeNotFound);
}

// A client that speaks raw ENet to the relay, for what a well-behaved client never sends.
class RawClient {
public:
    RawClient(uint16_t port, uint32_t magic) {
        host_ = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer_ = enet_host_connect(host_, &a, 1, magic);
    }
    ~RawClient() { enet_host_destroy(host_); }
    void Service() {
        ENetEvent ev;
        while (enet_host_service(host_, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                frames.emplace_back(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
        }
    }
    void Send(const std::vector<uint8_t>& bytes) {
        enet_peer_send(peer_, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
    bool connected = false, disconnected = false;
    std::vector<std::vector<uint8_t>> frames;

private:
    ENetHost* host_;
    ENetPeer* peer_;
};

TEST_F(RelayLimitsTest, StrangersAndJunkAreTurnedAway) {
    RawClient wrongProtocol(relay->Port(), 0x12345678);
    ASSERT_TRUE(RunUntil([&] {
        wrongProtocol.Service();
        return wrongProtocol.disconnected;
    }));

    RawClient junk(relay->Port(), kRelayProtocolMagic);
    ASSERT_TRUE(RunUntil([&] {
        junk.Service();
        return junk.connected;
    }));
    // Data before binding, unpadded requests and unknown frames: dropped, then the connection closed.
    junk.Send(EncodeData(0, std::vector<uint8_t>(100, 1)));
    for (int i = 0; i < 20; ++i)
        junk.Send({uint8_t(RelayFrameType::CreateAllocation), 4});
    ASSERT_TRUE(RunUntil([&] {
        junk.Service();
        return junk.disconnected;
    }));
    EXPECT_TRUE(junk.frames.empty()); // no answer to anything it sent
    EXPECT_EQ(relay->GetStats().forwarded, 0u);
    EXPECT_EQ(relay->AllocationCount(), 0u);

    // A stolen allocation id with a guessed token gets nothing and counts as a failed join.
    NetDevice& host = AddDevice("host");
    Host(host);
    RawClient binder(relay->Port(), kRelayProtocolMagic);
    ASSERT_TRUE(RunUntil([&] {
        binder.Service();
        return binder.connected;
    }));
    RelayToken guess{};
    binder.Send(EncodeBind(1, guess));
    ASSERT_TRUE(RunUntil([&] {
        binder.Service();
        return !binder.frames.empty();
    }));
    auto reply = DecodeRelayFrame(binder.frames[0]);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type, RelayFrameType::Refused);
    EXPECT_EQ(relay->GetStats().failedJoins, 1u);
}

TEST_F(RelayLimitsTest, VisitorThatNeverCompletesTheKeyExchangeLosesItsPlace) {
    NetDevice& host = AddDevice("host", std::chrono::milliseconds(300));
    const std::string code = Host(host, 1);
    RawClient squatter(relay->Port(), kRelayProtocolMagic);
    ASSERT_TRUE(RunUntil([&] {
        squatter.Service();
        return squatter.connected;
    }));
    squatter.Send(EncodeJoinByCode(code));
    ASSERT_TRUE(RunUntil([&] {
        squatter.Service();
        return !squatter.frames.empty();
    }));
    auto accepted = DecodeRelayFrame(squatter.frames[0]);
    ASSERT_TRUE(accepted && accepted->type == RelayFrameType::JoinAccepted);
    squatter.Send(EncodeBind(accepted->allocationId, accepted->token));
    NetDevice& blocked = AddDevice("blocked");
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
    EXPECT_EQ(host.Count(Kind::Connected), 1u);
}

TEST_F(RelayLimitsTest, ConnectionsThatNeverBindAreClosed) {
    RawClient idle(relay->Port(), kRelayProtocolMagic);
    ASSERT_TRUE(RunUntil([&] {
        idle.Service();
        return idle.connected;
    }));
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
