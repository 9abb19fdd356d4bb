#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace bramble {

// Reliable, ordered messages over datagrams that may be lost, duplicated or reordered. Each
// datagram carries at most one fragment of a message under a sequence number, and always what
// this side has received: everything below a cumulative number, and the 32 after it as bits.
// Fragments not acknowledged in time (from the measured round trip) are sent again; a peer that
// acknowledges nothing for lostAfterMs is lost. How many may be in flight grows with each
// acknowledgement and halves when fragments time out, so a burst (a world sent to a late joiner)
// does not overrun a socket buffer on the way again and again. Time comes from the caller, so tests can move it.
// Beside the ordered messages runs a lane for state a newer message supersedes: one datagram each,
// never sent again, delivered the moment it arrives (lost, copied or overtaken as the link does;
// the caller's own sequence number decides which is newest). It carries the acknowledgement too.
class ReliableChannel {
public:
    struct Options {
        size_t maxFragment = 1150;       // payload bytes per datagram
        size_t maxMessage = 64 * 1024;   // larger messages are refused, sent or received
        uint32_t window = 256;           // fragments in flight at most, and held out of order
        uint32_t initialCwnd = 64;       // fragments in flight at first; grows with acknowledgements
        uint32_t minCwnd = 4;            // and halves (down to this) when fragments time out
        size_t maxQueuedBytes = 8 << 20; // waiting to be sent; more is refused
        uint64_t ackDelayMs = 10;        // an acknowledgement waits this long for data to ride on
        uint64_t initialRtoMs = 200, minRtoMs = 40, maxRtoMs = 2000;
        uint64_t lostAfterMs = 10'000;
        size_t maxUnreliableQueued = 256; // waiting on the lane; the oldest makes way for the newest
    };
    struct Stats {
        uint64_t sent = 0, resent = 0, acks = 0, delivered = 0, duplicates = 0, malformed = 0;
        uint64_t unreliableSent = 0, unreliableDelivered = 0, unreliableDropped = 0;
    };
    using Emit = std::function<void(std::span<const uint8_t> datagram)>;

    static constexpr size_t kHeaderSize = 9;      // flags, cumulative ack, ack bits
    static constexpr size_t kDataHeaderSize = 8;  // sequence, fragment index, fragment count

    ReliableChannel() : ReliableChannel(Options{}) {}
    explicit ReliableChannel(Options options);

    // Queues a message; false when it is larger than maxMessage or the queue is full.
    bool Send(std::span<const uint8_t> message);
    // Queues a message on the unreliable lane; false when it does not fit one datagram
    // (maxFragment bytes), which the caller then sends reliably.
    bool SendUnreliable(std::span<const uint8_t> message);
    size_t MaxUnreliable() const { return options_.maxFragment; }
    // Takes one datagram from the peer and appends the messages it completes, in order. False
    // (and nothing changes) for a datagram that does not decode.
    bool Receive(std::span<const uint8_t> datagram, uint64_t nowMs, std::vector<std::vector<uint8_t>>& delivered);
    // Emits what is due: what waits on the unreliable lane, new fragments the window allows,
    // fragments whose time-out passed, and an acknowledgement that has waited long enough for data
    // to carry it.
    void Flush(uint64_t nowMs, const Emit& emit);
    // Something was sent that the peer has not acknowledged for lostAfterMs.
    bool Lost(uint64_t nowMs) const;
    // The peer was known to be unreachable for a while (its link being restored) and is back:
    // the lost clock starts again from now; what is unacknowledged goes out at the next Flush.
    void Resume(uint64_t nowMs);
    // Nothing waiting, nothing in flight.
    bool Idle() const { return outgoing_.empty() && unreliable_.empty(); }
    uint64_t RtoMs() const { return rtoMs_; }
    double Cwnd() const { return cwnd_; }
    const Stats& GetStats() const { return stats_; }

private:
    struct Outgoing {
        std::vector<uint8_t> fragment; // index, count and payload as sent
        uint64_t firstSentMs = 0, lastSentMs = 0;
        uint32_t sends = 0;
        bool acked = false;
    };
    struct Incoming {
        uint16_t index = 0, count = 0;
        std::vector<uint8_t> payload;
    };

    void WriteHeader(bool data, std::vector<uint8_t>& out) const;
    void Transmit(uint32_t seq, Outgoing& o, uint64_t nowMs, const Emit& emit);
    void TakeAck(uint32_t ackNext, uint32_t ackBits, uint64_t nowMs);
    void Sample(uint64_t rttMs);
    void Deliver(Incoming& in, std::vector<std::vector<uint8_t>>& delivered);
    void FlushUnreliable(const Emit& emit);

    Options options_;
    // Sender: outgoing_[0] has sequence base_; the first `window` entries may be in flight.
    std::deque<Outgoing> outgoing_;
    uint32_t base_ = 0;
    size_t queuedBytes_ = 0;
    uint64_t lastProgressMs_ = 0;
    double srtt_ = 0, rttvar_ = 0;
    bool haveRtt_ = false;
    uint64_t rtoMs_;
    double cwnd_;
    uint64_t lastCutMs_ = 0;
    // Receiver: everything below next_ was delivered; ahead_ holds what came early.
    uint32_t next_ = 0;
    std::map<uint32_t, Incoming> ahead_;
    std::vector<uint8_t> partial_;
    uint16_t partialNext_ = 0, partialCount_ = 0;
    bool ackPending_ = false;
    uint64_t ackPendingSinceMs_ = 0;
    std::vector<uint8_t> scratch_;
    std::deque<std::vector<uint8_t>> unreliable_; // the lane: waiting for the next Flush
    Stats stats_;
};

} // namespace bramble
