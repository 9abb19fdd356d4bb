// The channel's datagrams come from the other end of a relay pair. The input is a script of
// records (op, length, bytes): raw datagrams for a receiver that must refuse or take each one
// without harm, and messages, losses and clock steps for an honest pair whose deliveries are
// checked against what was sent.
#include "FuzzCheck.h"
#include "SlowInputGuard.h"
#include "engine/net/relaywire/ReliableChannel.h"
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace bramble;

namespace {

void Check(bool ok, const char* what) {
    FuzzCheck(ok, "reliable channel", what);
}

ReliableChannel::Options SmallOptions() {
    ReliableChannel::Options o;
    o.maxFragment = 64; // small, so short inputs make many fragments
    o.maxMessage = 1024;
    o.window = 32;
    o.initialCwnd = 8;
    o.maxQueuedBytes = 16 * 1024;
    o.maxUnreliableQueued = 8;
    return o;
}

using Messages = std::vector<std::vector<uint8_t>>;

// Whatever a channel emits must decode on a channel that never saw it before.
void CheckDecodes(std::span<const uint8_t> d) {
    ReliableChannel fresh(SmallOptions());
    Messages ignored;
    Check(fresh.Receive(d, 0, ignored), "an emitted datagram does not decode");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SlowInputGuard guard;
    ReliableChannel target(SmallOptions()), tx(SmallOptions()), rx(SmallOptions());
    Messages sentOrdered, sentState, got, gotTx, junkGot;
    uint64_t now = 1;
    size_t pos = 0;
    while (pos + 3 <= size) {
        const uint8_t op = data[pos];
        const size_t len = std::min<size_t>(size - pos - 3, size_t(data[pos + 1] | data[pos + 2] << 8));
        const std::span<const uint8_t> bytes(data + pos + 3, len);
        pos += 3 + len;
        switch (op & 3) {
        case 0: { // a datagram from anyone
            const auto before = target.GetStats().malformed;
            const size_t had = junkGot.size();
            if (!target.Receive(bytes, now, junkGot)) {
                Check(target.GetStats().malformed == before + 1, "refusal not counted");
                Check(junkGot.size() == had, "a refused datagram delivered something");
            }
            for (size_t i = had; i < junkGot.size(); ++i)
                Check(junkGot[i].size() <= SmallOptions().maxMessage, "message over the limit delivered");
            target.Flush(now, CheckDecodes);
            break;
        }
        case 1: { // an ordered message, tagged with its index
            std::vector<uint8_t> m = {'R', uint8_t(sentOrdered.size()), uint8_t(sentOrdered.size() >> 8)};
            m.insert(m.end(), bytes.begin(), bytes.end());
            if (tx.Send(m)) sentOrdered.push_back(std::move(m));
            break;
        }
        case 2: { // moving state
            std::vector<uint8_t> m = {'U', uint8_t(sentState.size()), uint8_t(sentState.size() >> 8)};
            m.insert(m.end(), bytes.begin(), bytes.end());
            if (tx.SendUnreliable(m)) sentState.push_back(std::move(m));
            break;
        }
        default: { // the clock moves; both ends flush through a link that loses as the bits say
            now += 1 + (op >> 2) * 16;
            uint32_t lose = len > 0 ? bytes[0] : 0;
            tx.Flush(now, [&](std::span<const uint8_t> d) {
                CheckDecodes(d);
                const bool lost = lose & 1;
                lose = lose >> 1 | (lose & 1) << 7;
                if (!lost) Check(rx.Receive(d, now, got), "an honest datagram refused");
            });
            rx.Flush(now, [&](std::span<const uint8_t> d) {
                CheckDecodes(d);
                Check(tx.Receive(d, now, gotTx), "an honest acknowledgement refused");
            });
            break;
        }
        }
    }
    // Ordered messages arrive whole and in order, a prefix of what was sent; state arrives as sent.
    size_t ordered = 0;
    for (const auto& m : got) {
        Check(m.size() >= 3, "a message cut short");
        const size_t index = size_t(m[1] | m[2] << 8);
        if (m[0] == 'R') {
            Check(index == ordered && ordered < sentOrdered.size() && m == sentOrdered[index], "ordered message wrong");
            ++ordered;
        } else {
            Check(m[0] == 'U' && index < sentState.size() && m == sentState[index], "state message wrong");
        }
    }
    Check(gotTx.empty(), "an acknowledgement delivered a message");
    return 0;
}
