/*
 * Checks the in-memory hub on its own, without devices or network managers above it. One helper
 * plays a fixed exchange between a host and a client and returns when and in what order the
 * packets came out, so whole runs can be compared for different options and seeds. The other test
 * walks through the connection rules: a client needs a host, a hub takes one host at a time, and
 * losing the host reaches the client as an event.
 */
#include "engine/net/InMemoryHub.h"
#include <gtest/gtest.h>

namespace bramble {

namespace {
// Sends numbered packets from a client to the host, one per frame, and records on which of the
// host's polls each one arrived.
std::vector<std::pair<int, uint8_t>> Arrivals(InMemoryNetOptions options) {
    InMemoryHub hub(options);
    auto host = hub.CreateTransport();
    auto client = hub.CreateTransport();
    std::string error;
    EXPECT_TRUE(host->StartHost(error));
    EXPECT_TRUE(client->StartClient(error));
    std::vector<std::pair<int, uint8_t>> arrivals;
    std::vector<TransportEvent> events;
    // The last packet leaves on frame 19, so 40 more polls remain for delayed ones to arrive
    // before the run is judged.
    for (int frame = 0; frame < 60; ++frame) {
        if (frame < 20) {
            uint8_t b = uint8_t(frame);
            client->Send(kHostPeer, std::span(&b, 1));
        }
        events.clear();
        host->Poll(events);
        client->Poll(events);
        for (auto& e : events)
            if (e.kind == TransportEvent::Kind::Data) arrivals.emplace_back(frame, e.data[0]);
    }
    return arrivals;
}
} // namespace

TEST(InMemoryHub, JitterDelaysButKeepsOrderAndRepeatsForASeed) {
    InMemoryNetOptions o;
    o.seed = 99;
    o.latencyFrames = 3;
    o.jitterFrames = 6;
    auto a = Arrivals(o);
    ASSERT_EQ(a.size(), 20u);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].second, i);
    EXPECT_EQ(Arrivals(o), a);
    o.seed = 100;
    EXPECT_NE(Arrivals(o), a); // another seed, other delays
    InMemoryNetOptions clean;
    auto c = Arrivals(clean);
    ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(c.front().first, 0); // no latency: the next poll
    // The first packet is sent on frame 0, so with a latency of 3 it may not show up before poll
    // 3, whatever the jitter adds.
    EXPECT_GE(a.front().first, 3);
}

TEST(InMemoryHub, ClientsNeedAHostAndHearWhenItGoes) {
    InMemoryHub hub;
    auto client = hub.CreateTransport();
    std::string error;
    EXPECT_FALSE(client->StartClient(error));
    EXPECT_EQ(error, "no host is listening");
    auto host = hub.CreateTransport();
    ASSERT_TRUE(host->StartHost(error));
    auto second = hub.CreateTransport();
    EXPECT_FALSE(second->StartHost(error));
    ASSERT_TRUE(client->StartClient(error));
    std::vector<TransportEvent> events;
    host->Poll(events);
    client->Poll(events);
    // Both polls append to the same vector, so the two entries are one event from each side, the
    // host's first.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, TransportEvent::Kind::Connected);
    events.clear();
    // Destroying the transport is what ends the host here, with no explicit stop call before it.
    host.reset();
    client->Poll(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TransportEvent::Kind::Disconnected);
}

} // namespace bramble
