#include "engine/net/relaywire/ByteWriter.h"
#include "engine/net/relaywire/ReliableChannel.h"
#include <deque>
#include <gtest/gtest.h>
#include <random>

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
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, // an acknowledgement with bytes after it
    };
    for (const auto& j : junk)
        EXPECT_FALSE(b.Receive(j, 10, got));
    EXPECT_EQ(b.GetStats().malformed, junk.size());
    EXPECT_TRUE(got.empty());
    // The channel still works afterwards.
    a.Flush(20, [&](std::span<const uint8_t> d) { EXPECT_TRUE(b.Receive(d, 20, got)); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], Message(4000, 1));
    EXPECT_EQ(got[1], Message(4000, 2));
}

} // namespace
} // namespace bramble
