#include "engine/net/relaywire/ByteWriter.h"
#include "engine/net/relaywire/ReliableChannel.h"
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <algorithm>

namespace bramble {
namespace {

// Two channels joined by a link that loses, copies and reorders datagrams as a seeded generator
// says, on a clock the test moves.
struct Link {
    struct InFlight {
        uint64_t atMs;
        std::vector<uint8_t> bytes;
    };
    double loss = 0, duplicate = 0, reorder = 0;
    uint64_t delayMs = 5;
    std::mt19937 random{7};
    std::deque<InFlight> toA, toB;
    uint64_t carried = 0;

    void Put(std::deque<InFlight>& q, std::span<const uint8_t> d, uint64_t now) {
        std::uniform_real_distribution<double> u(0, 1);
        if (u(random) < loss) return;
        const int copies = u(random) < duplicate ? 2 : 1;
        for (int i = 0; i < copies; ++i) {
            const uint64_t late = u(random) < reorder ? delayMs * 4 : 0;
            q.push_back({now + delayMs + late, {d.begin(), d.end()}});
        }
    }
    void Take(std::deque<InFlight>& q, ReliableChannel& to, uint64_t now, std::vector<std::vector<uint8_t>>& got) {
        for (auto it = q.begin(); it != q.end();) {
            if (it->atMs <= now) {
                EXPECT_TRUE(to.Receive(it->bytes, now, got));
                ++carried;
                it = q.erase(it);
            } else {
                ++it;
            }
        }
    }
};

std::vector<uint8_t> Message(size_t size, uint8_t seed) {
    std::vector<uint8_t> m(size);
    for (size_t i = 0; i < size; ++i)
        m[i] = uint8_t(seed * 31 + i * 7);
    return m;
}

// A datagram of the unreliable lane as a peer would send it, acknowledging nothing.
std::vector<uint8_t> Unreliable(std::span<const uint8_t> message) {
    std::vector<uint8_t> d;
    ByteWriter w(d);
    w.U8(2);
    w.U32(0);
    w.U32(0);
    w.Bytes(message);
    return d;
}

TEST(ReliableChannelTest, EveryMessageArrivesOnceAndInOrderWhateverTheLinkDoes) {
    struct Case {
        const char* name;
        double loss, duplicate, reorder;
    } cases[] = {
        {"clean", 0, 0, 0},
        {"a fifth lost", 0.2, 0, 0},
        {"copies", 0, 0.3, 0},
        {"reordered", 0, 0, 0.3},
        {"all of it", 0.15, 0.15, 0.15},
    };
    // Empty, small, one fragment exactly, two fragments, and the largest message.
    const size_t sizes[] = {0, 1, 100, 1150, 1151, 5000, 64 * 1024};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReliableChannel a, b;
        Link link;
        link.loss = c.loss;
        link.duplicate = c.duplicate;
        link.reorder = c.reorder;
        std::vector<std::vector<uint8_t>> sentAB, sentBA, gotB, gotA;
        for (int i = 0; i < 60; ++i) {
            sentAB.push_back(Message(sizes[i % 7], uint8_t(i)));
            sentBA.push_back(Message(sizes[(i + 3) % 7], uint8_t(i + 100)));
        }
        uint64_t now = 1000;
        size_t next = 0;
        while ((gotB.size() < sentAB.size() || gotA.size() < sentBA.size()) && now < 1000 + 120'000) {
            if (next < sentAB.size()) {
                ASSERT_TRUE(a.Send(sentAB[next]));
                ASSERT_TRUE(b.Send(sentBA[next]));
                ++next;
            }
            a.Flush(now, [&](std::span<const uint8_t> d) { link.Put(link.toB, d, now); });
            b.Flush(now, [&](std::span<const uint8_t> d) { link.Put(link.toA, d, now); });
            now += 2;
            link.Take(link.toB, b, now, gotB);
            link.Take(link.toA, a, now, gotA);
        }
        EXPECT_EQ(gotB, sentAB);
        EXPECT_EQ(gotA, sentBA);
        EXPECT_FALSE(a.Lost(now));
        if (c.loss > 0) {
            EXPECT_GT(a.GetStats().resent, 0u);
        } else if (c.duplicate == 0 && c.reorder == 0) {
            EXPECT_EQ(a.GetStats().resent + b.GetStats().resent, 0u);
        }
        // Once everything is acknowledged, nothing more is sent.
        for (int i = 0; i < 300; ++i, now += 20) { // longer than the longest wait between resends
            a.Flush(now, [&](std::span<const uint8_t> d) { link.Put(link.toB, d, now); });
            b.Flush(now, [&](std::span<const uint8_t> d) { link.Put(link.toA, d, now); });
            link.Take(link.toB, b, now, gotB);
            link.Take(link.toA, a, now, gotA);
        }
        EXPECT_TRUE(a.Idle());
        EXPECT_TRUE(b.Idle());
        const uint64_t carried = link.carried;
        a.Flush(now + 5000, [&](std::span<const uint8_t> d) { link.Put(link.toB, d, now); });
        EXPECT_EQ(link.toB.size(), 0u);
        EXPECT_EQ(link.carried, carried);
    }
}

TEST(ReliableChannelTest, AtMostTheWindowIsInFlightAndASilentPeerIsLostInTime) {
    ReliableChannel::Options o;
    o.window = 16;
    o.lostAfterMs = 3000;
    ReliableChannel a(o);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(a.Send(Message(10, uint8_t(i))));
    int emitted = 0;
    auto count = [&](std::span<const uint8_t>) { ++emitted; };
    a.Flush(0 + 1, count);
    EXPECT_EQ(emitted, 16);
    a.Flush(2, count); // nothing new until something is acknowledged, nothing due again yet
    EXPECT_EQ(emitted, 16);
    EXPECT_FALSE(a.Lost(2999));
    uint64_t now = 1;
    while (now < 3001) {
        now += 50;
        a.Flush(now, count);
    }
    EXPECT_GT(emitted, 16); // sent again, with a growing wait
    EXPECT_LT(emitted, 16 * 10);
    EXPECT_TRUE(a.Lost(now));

    // Any acknowledgement from the peer shows it is there.
    ReliableChannel b(o);
    std::vector<std::vector<uint8_t>> got;
    a.Flush(now + 5000, [&](std::span<const uint8_t> d) { b.Receive(d, now, got); });
    b.Flush(now + 5000, [&](std::span<const uint8_t> d) { a.Receive(d, now + 5000, got); });
    EXPECT_FALSE(a.Lost(now + 5000));
}

// A burst is let out as acknowledgements come back, and held back again when fragments time out.
TEST(ReliableChannelTest, InFlightGrowsWithAcknowledgementsAndHalvesOnTimeOuts) {
    ReliableChannel::Options o;
    o.initialCwnd = 8;
    o.minCwnd = 2;
    ReliableChannel a(o), b(o);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(a.Send(Message(10, uint8_t(i))));
    std::vector<std::vector<uint8_t>> first, got;
    a.Flush(0, [&](std::span<const uint8_t> d) { first.emplace_back(d.begin(), d.end()); });
    EXPECT_EQ(first.size(), 8u);

    // None arrives: the time-out sends them again, no more than were in flight, and halves the count.
    std::vector<std::vector<uint8_t>> again;
    a.Flush(500, [&](std::span<const uint8_t> d) { again.emplace_back(d.begin(), d.end()); });
    EXPECT_EQ(again.size(), 8u);
    EXPECT_EQ(a.Cwnd(), 4.0);

    // Acknowledged, each lets one more out: 4 + 8 in flight now.
    for (const auto& d : again)
        b.Receive(d, 510, got);
    b.Flush(520, [&](std::span<const uint8_t> d) { a.Receive(d, 520, got); });
    EXPECT_EQ(a.Cwnd(), 12.0);
    size_t sent = 0;
    a.Flush(521, [&](std::span<const uint8_t>) { ++sent; });
    EXPECT_EQ(sent, 12u);
    EXPECT_EQ(got.size(), 8u);
}

TEST(ReliableChannelTest, OversizedMessagesAndUndecodableDatagramsAreRefused) {
    ReliableChannel::Options o;
    o.maxMessage = 4000;
    o.maxQueuedBytes = 10'000;
    ReliableChannel a(o), b(o);
    EXPECT_FALSE(a.Send(Message(4001, 1)));
    EXPECT_TRUE(a.Send(Message(4000, 1)));
    EXPECT_TRUE(a.Send(Message(4000, 2)));
    EXPECT_FALSE(a.Send(Message(4000, 3))); // the queue is full

    std::vector<std::vector<uint8_t>> got;
    auto data = [](uint8_t flags, uint32_t seq, uint16_t index, uint16_t count, size_t payload) {
        std::vector<uint8_t> d;
        ByteWriter w(d);
        w.U8(flags);
        w.U32(0);
        w.U32(0);
        w.U32(seq);
        w.U16(index);
        w.U16(count);
        w.Bytes(std::vector<uint8_t>(payload, 9));
        return d;
    };
    const std::vector<std::vector<uint8_t>> junk = {
        {},
        {1, 0, 0},
        data(0x80, 0, 0, 1, 4),   // unknown flag
        data(1, 0, 0, 0, 4),      // no fragments
        data(1, 0, 2, 2, 4),      // index past the count
        data(1, 0, 0, 1, 1151),   // larger than a fragment may be
        data(3, 0, 0, 1, 4),      // a fragment and an unreliable message at once
        Unreliable(std::vector<uint8_t>(1151, 4)), // an unreliable message larger than a datagram
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, // an acknowledgement with bytes after it
    };
    for (const auto& j : junk)
        EXPECT_FALSE(b.Receive(j, 10, got));
    EXPECT_EQ(b.GetStats().malformed, junk.size());
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(b.GetStats().unreliableDelivered, 0u);
    // The channel still works afterwards.
    a.Flush(20, [&](std::span<const uint8_t> d) { EXPECT_TRUE(b.Receive(d, 20, got)); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], Message(4000, 1));
    EXPECT_EQ(got[1], Message(4000, 2));
}

// Moving state on the unreliable lane beside ordered messages, over a link that loses, copies and
// reorders: ordered messages all arrive in order, state is never sent twice by the sender, never
// waits for a lost fragment, and what arrives is exactly what was sent.
TEST(ReliableChannelTest, UnreliableStateIsNeverResentNorHeldBehindOrderedMessages) {
    const double losses[] = {0, 0.3};
    for (double loss : losses) {
        SCOPED_TRACE(loss);
        ReliableChannel a, b;
        Link link;
        link.loss = loss;
        link.duplicate = 0.1;
        link.reorder = 0.2;
        std::vector<std::vector<uint8_t>> ordered, states, got, gotA;
        uint64_t now = 1000;
        for (int i = 0; i < 400; ++i, now += 2) {
            if (i % 4 == 0) {
                ordered.push_back(Message(1 + i % 2000, uint8_t(i)));
                ordered.back()[0] = 'R';
                ASSERT_TRUE(a.Send(ordered.back()));
            }
            std::vector<uint8_t> state = {'U', uint8_t(i), uint8_t(i >> 8)};
            ASSERT_TRUE(a.SendUnreliable(state));
            states.push_back(state);
            a.Flush(now, [&](std::span<const uint8_t> d) { link.Put(link.toB, d, now); });
            b.Flush(now, [&](std::span<const uint8_t> d) { link.Put(link.toA, d, now); });
            link.Take(link.toB, b, now + 1, got);
            link.Take(link.toA, a, now + 1, gotA);
        }
        for (int i = 0; i < 3000 && !(a.Idle() && link.toA.empty() && link.toB.empty()); ++i, now += 5) {
            a.Flush(now, [&](std::span<const uint8_t> d) { link.Put(link.toB, d, now); });
            b.Flush(now, [&](std::span<const uint8_t> d) { link.Put(link.toA, d, now); });
            link.Take(link.toB, b, now, got);
            link.Take(link.toA, a, now, gotA);
        }
        ASSERT_TRUE(a.Idle());
        std::vector<std::vector<uint8_t>> gotOrdered;
        std::vector<uint16_t> gotStates;
        for (const auto& m : got) {
            if (m[0] == 'R') gotOrdered.push_back(m);
            if (m[0] == 'U') {
                ASSERT_EQ(m.size(), 3u);
                gotStates.push_back(uint16_t(m[1] | m[2] << 8));
            }
        }
        EXPECT_EQ(gotOrdered, ordered);
        EXPECT_EQ(a.GetStats().unreliableSent, states.size()); // once each, however many were lost
        EXPECT_EQ(b.GetStats().unreliableDelivered, gotStates.size());
        std::set<uint16_t> distinct(gotStates.begin(), gotStates.end());
        for (uint16_t s : distinct)
            EXPECT_LT(s, states.size());
        if (loss > 0) {
            EXPECT_LT(distinct.size(), states.size());
            EXPECT_GT(a.GetStats().resent, 0u); // the ordered ones were sent again, the state was not
        } else {
            EXPECT_EQ(distinct.size(), states.size());
        }
        EXPECT_FALSE(std::is_sorted(gotStates.begin(), gotStates.end())) << "the link reorders; nothing waited";
    }
}

TEST(ReliableChannelTest, UnreliableStateGoesPastALostFragmentAndCarriesTheAcknowledgement) {
    ReliableChannel a, b;
    std::vector<std::vector<uint8_t>> got, gotA;
    ASSERT_TRUE(a.Send(Message(10, 1)));
    size_t emitted = 0;
    a.Flush(0, [&](std::span<const uint8_t>) { ++emitted; }); // the fragment is lost
    ASSERT_EQ(emitted, 1u);
    ASSERT_TRUE(a.Send(Message(10, 2)));
    ASSERT_TRUE(a.SendUnreliable(Message(20, 3)));
    a.Flush(1, [&](std::span<const uint8_t> d) { EXPECT_TRUE(b.Receive(d, 2, got)); });
    // The state is there at once; the second ordered message waits for the first.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], Message(20, 3));

    // b answers with state only: its header acknowledges what it holds, so no separate
    // acknowledgement is sent, and a resends just the lost fragment.
    ASSERT_TRUE(b.SendUnreliable(Message(5, 4)));
    b.Flush(30, [&](std::span<const uint8_t> d) { EXPECT_TRUE(a.Receive(d, 30, gotA)); });
    EXPECT_EQ(b.GetStats().acks, 0u);
    ASSERT_EQ(gotA.size(), 1u);
    std::vector<std::vector<uint8_t>> resent;
    a.Flush(1000, [&](std::span<const uint8_t> d) { resent.emplace_back(d.begin(), d.end()); });
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(a.GetStats().resent, 1u);
    EXPECT_TRUE(b.Receive(resent[0], 1001, got));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], Message(10, 1));
    EXPECT_EQ(got[2], Message(10, 2));
    b.Flush(1020, [&](std::span<const uint8_t> d) { EXPECT_TRUE(a.Receive(d, 1020, gotA)); });
    EXPECT_TRUE(a.Idle());
}

TEST(ReliableChannelTest, UnreliableStateLargerThanADatagramIsRefusedAndABacklogKeepsTheNewest) {
    ReliableChannel::Options o;
    o.maxFragment = 100;
    o.maxUnreliableQueued = 4;
    ReliableChannel a(o), b(o);
    EXPECT_FALSE(a.SendUnreliable(Message(101, 1)));
    EXPECT_TRUE(a.SendUnreliable(Message(100, 1)));
    EXPECT_TRUE(a.SendUnreliable({}));
    std::vector<std::vector<uint8_t>> got;
    a.Flush(0, [&](std::span<const uint8_t> d) { EXPECT_TRUE(b.Receive(d, 0, got)); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], Message(100, 1));
    EXPECT_TRUE(got[1].empty());

    got.clear();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(a.SendUnreliable(Message(8, uint8_t(i))));
    a.Flush(10, [&](std::span<const uint8_t> d) { EXPECT_TRUE(b.Receive(d, 10, got)); });
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], Message(8, uint8_t(6 + i)));
    EXPECT_EQ(a.GetStats().unreliableDropped, 6u);
    EXPECT_TRUE(a.Idle());
}

} // namespace
} // namespace bramble
