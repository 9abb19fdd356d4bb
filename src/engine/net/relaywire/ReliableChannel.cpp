/*
 * Splits messages into numbered fragments, repeats them until the peer acknowledges them, and
 * rebuilds the peer's messages in order. Send only fills outgoing_; datagrams leave through Flush,
 * which the caller must keep calling because no timer runs here. Receive hands the header of a
 * valid datagram to TakeAck, which frees acknowledged fragments and adjusts the time-out and cwnd_
 * for the next Flush; new fragments then pass through ahead_ to Deliver. Both directions meet in
 * the header, which reports next_ and ahead_ on whatever goes out.
 */
#include "engine/net/relaywire/ReliableChannel.h"
#include "engine/net/relaywire/ByteReader.h"
#include "engine/net/relaywire/ByteWriter.h"
#include <algorithm>
#include <cmath>

namespace bramble {
namespace {

// With neither flag set, the datagram is a bare acknowledgement; Receive refuses both flags
// together.
constexpr uint8_t kFlagData = 1;
constexpr uint8_t kFlagUnreliable = 2; // the rest is one whole message of the unreliable lane
constexpr uint32_t kAckBits = 32;

} // namespace

ReliableChannel::ReliableChannel(Options options)
    : options_(options), rtoMs_(options.initialRtoMs), cwnd_(double(options.initialCwnd)) {
    // At least 1, because Send divides by it. The window is raised before it serves as the upper
    // bound of the clamps below.
    options_.maxFragment = std::max<size_t>(1, options_.maxFragment);
    options_.window = std::max<uint32_t>(1, options_.window);
    options_.minCwnd = std::clamp<uint32_t>(options_.minCwnd, 1, options_.window);
    cwnd_ = std::clamp(cwnd_, double(options_.minCwnd), double(options_.window));
}

bool ReliableChannel::Send(std::span<const uint8_t> message) {
    if (message.size() > options_.maxMessage || queuedBytes_ + message.size() > options_.maxQueuedBytes) return false;
    // Rounds up: 2400 bytes at 1150 per fragment make three, of 1150, 1150 and 100. An empty
    // message still takes one fragment, so that the peer receives it.
    const size_t count = std::max<size_t>(1, (message.size() + options_.maxFragment - 1) / options_.maxFragment);
    // Index and count travel as 16-bit fields.
    if (count > 0xffff) return false;
    if (outgoing_.empty()) lastProgressMs_ = 0; // the lost clock starts with the first send
    for (size_t i = 0; i < count; ++i) {
        Outgoing o;
        const size_t from = i * options_.maxFragment;
        const size_t n = std::min(options_.maxFragment, message.size() - std::min(from, message.size()));
        ByteWriter w(o.fragment);
        w.U16(uint16_t(i));
        w.U16(uint16_t(count));
        w.Bytes(message.subspan(std::min(from, message.size()), n));
        queuedBytes_ += n;
        outgoing_.push_back(std::move(o));
    }
    return true;
}

bool ReliableChannel::SendUnreliable(std::span<const uint8_t> message) {
    if (message.size() > options_.maxFragment) return false;
    // Newest wins: under a backlog the oldest state is the one not worth sending.
    while (!unreliable_.empty() && unreliable_.size() >= std::max<size_t>(1, options_.maxUnreliableQueued)) {
        unreliable_.pop_front();
        ++stats_.unreliableDropped;
    }
    unreliable_.emplace_back(message.begin(), message.end());
    return true;
}

void ReliableChannel::FlushUnreliable(const Emit& emit) {
    while (!unreliable_.empty()) {
        WriteHeader(false, scratch_);
        // Replaces the flags byte that WriteHeader put first; the acknowledgement after it stays.
        scratch_[0] = kFlagUnreliable;
        ByteWriter w(scratch_);
        w.Bytes(unreliable_.front());
        unreliable_.pop_front();
        // The header holds all this side has received, as an acknowledgement would.
        ackPending_ = false;
        ++stats_.unreliableSent;
        // The span views scratch_, which the next datagram overwrites, so the receiver of it must
        // use or copy the bytes during the call.
        emit(scratch_);
    }
}

void ReliableChannel::WriteHeader(bool data, std::vector<uint8_t>& out) const {
    out.clear();
    uint32_t bits = 0;
    // Bit 0 stands for next_ + 1, since next_ itself is what is still missing. With next_ at 10
    // and 12 and 15 held, bits 1 and 4 are set.
    for (auto it = ahead_.upper_bound(next_); it != ahead_.end() && it->first - next_ <= kAckBits; ++it)
        bits |= 1u << (it->first - next_ - 1);
    ByteWriter w(out);
    w.U8(data ? kFlagData : 0);
    w.U32(next_);
    w.U32(bits);
}

void ReliableChannel::Transmit(uint32_t seq, Outgoing& o, uint64_t nowMs, const Emit& emit) {
    WriteHeader(true, scratch_);
    ByteWriter w(scratch_);
    w.U32(seq);
    w.Bytes(o.fragment);
    if (o.sends == 0) {
        o.firstSentMs = nowMs;
        if (lastProgressMs_ == 0) lastProgressMs_ = nowMs;
        ++stats_.sent;
    } else {
        ++stats_.resent;
    }
    ++o.sends;
    o.lastSentMs = nowMs;
    ackPending_ = false;
    emit(scratch_);
}

void ReliableChannel::Flush(uint64_t nowMs, const Emit& emit) {
    FlushUnreliable(emit);
    const size_t inWindow = std::min<size_t>(outgoing_.size(), options_.window);
    // Counted over the whole window before anything is sent, so fragments further back also use up
    // the allowance.
    size_t inFlight = 0;
    for (size_t i = 0; i < inWindow; ++i)
        inFlight += outgoing_[i].sends > 0 && !outgoing_[i].acked;
    const size_t allowed = size_t(cwnd_);
    size_t resent = 0;
    bool timedOut = false;
    for (size_t i = 0; i < inWindow; ++i) {
        Outgoing& o = outgoing_[i];
        if (o.acked) continue;
        if (o.sends == 0) {
            // Fragments are first sent in order, so everything after this one is unsent too and no
            // due resend is skipped.
            if (inFlight >= allowed) break;
            Transmit(base_ + uint32_t(i), o, nowMs, emit);
            ++inFlight;
            continue;
        }
        // Each time-out doubles the wait for that fragment, up to the longest.
        const uint64_t wait = std::min(options_.maxRtoMs, rtoMs_ << std::min<uint32_t>(o.sends - 1, 5));
        // With rtoMs_ at 200 and a maximum of 2000, the successive waits are 200, 400, 800, 1600
        // and then 2000 ms.
        if (nowMs - o.lastSentMs < wait) continue;
        timedOut = true;
        // Resends in one call are capped as well. A fragment passed over keeps its lastSentMs and
        // is still due at the next Flush.
        if (resent < allowed) {
            Transmit(base_ + uint32_t(i), o, nowMs, emit);
            ++resent;
        }
    }
    // At most one halving per rtoMs_, so fragments lost in the same burst don't shrink cwnd_ once
    // for each Flush that finds them.
    if (timedOut && nowMs - lastCutMs_ >= rtoMs_) {
        cwnd_ = std::max(double(options_.minCwnd), cwnd_ / 2);
        lastCutMs_ = nowMs;
    }
    // Checked last: any datagram sent above carried the acknowledgement and cleared ackPending_.
    if (ackPending_ && nowMs - ackPendingSinceMs_ >= options_.ackDelayMs) {
        WriteHeader(false, scratch_);
        ackPending_ = false;
        ++stats_.acks;
        emit(scratch_);
    }
}

void ReliableChannel::Resume(uint64_t nowMs) {
    // Zero means the clock is stopped, and it stays so.
    if (lastProgressMs_ != 0) lastProgressMs_ = nowMs;
}

bool ReliableChannel::Lost(uint64_t nowMs) const {
    if (outgoing_.empty() || outgoing_.front().sends == 0 || lastProgressMs_ == 0) return false;
    return nowMs - lastProgressMs_ >= options_.lostAfterMs;
}

void ReliableChannel::Sample(uint64_t rttMs) {
    const double r = double(rttMs);
    if (!haveRtt_) {
        srtt_ = r;
        rttvar_ = r / 2;
        haveRtt_ = true;
    } else {
        // Uses the old srtt_, so it must come before the update of srtt_.
        rttvar_ = 0.75 * rttvar_ + 0.25 * std::abs(srtt_ - r);
        srtt_ = 0.875 * srtt_ + 0.125 * r;
    }
    // The delay is added because an acknowledgement may be held back that long. A first sample of
    // 50 ms with a 10 ms delay gives 50 + 4 * 25 + 10 = 160 ms.
    const double rto = srtt_ + std::max(1.0, 4 * rttvar_) + double(options_.ackDelayMs);
    rtoMs_ = std::clamp<uint64_t>(uint64_t(std::ceil(rto)), options_.minRtoMs, options_.maxRtoMs);
}

void ReliableChannel::TakeAck(uint32_t ackNext, uint32_t ackBits, uint64_t nowMs) {
    const uint32_t sentEnd = base_ + uint32_t(std::min<size_t>(outgoing_.size(), options_.window));
    // Counts wrap after four billion fragments; distances are taken modulo 2^32.
    if (uint32_t(ackNext - base_) > uint32_t(sentEnd - base_)) return; // old, or acknowledges the unsent
    uint64_t newest = 0;
    bool sampled = false;
    size_t newlyAcked = 0;
    auto mark = [&](size_t i) {
        Outgoing& o = outgoing_[i];
        // Later headers repeat the same acknowledgements, so each fragment may count only once
        // towards cwnd_.
        if (o.acked || o.sends == 0) return;
        o.acked = true;
        ++newlyAcked;
        // Only a fragment sent once gives a round trip that is surely its own.
        if (o.sends == 1 && (!sampled || o.lastSentMs > newest)) {
            newest = o.lastSentMs;
            sampled = true;
        }
    };
    const size_t cumulative = ackNext - base_;
    for (size_t i = 0; i < cumulative; ++i)
        mark(i);
    for (uint32_t b = 0; b < kAckBits; ++b)
        if (ackBits >> b & 1u) {
            // With base_ at 10 and ackNext at 12, bit 0 means sequence 13, which is index 3.
            const size_t i = size_t(ackNext - base_) + 1 + b;
            if (i < outgoing_.size() && i < options_.window) mark(i);
        }
    if (sampled) Sample(nowMs - newest);
    // Each acknowledged fragment lets one more be in flight: doubling per round trip, up to the window.
    cwnd_ = std::min(double(options_.window), cwnd_ + double(newlyAcked));
    bool progressed = false;
    // Only the front is removed, which keeps index i equal to sequence base_ + i. Fragments
    // acknowledged beyond a gap wait here until the gap closes.
    while (!outgoing_.empty() && outgoing_.front().acked) {
        // Leaves out the four bytes of index and count, which Send didn't add to queuedBytes_.
        queuedBytes_ -= std::min(queuedBytes_, outgoing_.front().fragment.size() - 4);
        outgoing_.pop_front();
        ++base_;
        progressed = true;
    }
    if (progressed || sampled) lastProgressMs_ = outgoing_.empty() ? 0 : nowMs;
}

// Appends one fragment to the message being rebuilt. Receive calls it in sequence order, so the
// fragments of a message must arrive here with consecutive indexes and the same count.
void ReliableChannel::Deliver(Incoming& in, std::vector<std::vector<uint8_t>>& delivered) {
    // The peer is authenticated, so a broken fragment order is a fault in it; the message is lost
    // rather than delivered wrong.
    if (in.index != partialNext_ || (in.index > 0 && in.count != partialCount_)) {
        ++stats_.malformed;
        partial_.clear();
        partialNext_ = 0;
        // An unexpected index 0 drops the unfinished message but starts a new one; any other index
        // is discarded.
        if (in.index != 0) return;
    }
    if (in.index == 0) {
        partial_.clear();
        partialCount_ = in.count;
    }
    if (partial_.size() + in.payload.size() > options_.maxMessage) {
        ++stats_.malformed;
        partial_.clear();
        partialNext_ = 0;
        return;
    }
    partial_.insert(partial_.end(), in.payload.begin(), in.payload.end());
    // Cannot overflow, because Receive lets through only an index below the 16-bit count.
    partialNext_ = uint16_t(in.index + 1);
    if (partialNext_ == partialCount_) {
        delivered.push_back(std::move(partial_));
        partial_.clear();
        partialNext_ = 0;
        ++stats_.delivered;
    }
}

bool ReliableChannel::Receive(std::span<const uint8_t> datagram, uint64_t nowMs,
                              std::vector<std::vector<uint8_t>>& delivered) {
    ByteReader r(datagram);
    uint8_t flags = 0;
    uint32_t ackNext = 0, ackBits = 0;
    if (!r.U8(flags) || !r.U32(ackNext) || !r.U32(ackBits) || (flags & ~(kFlagData | kFlagUnreliable)) != 0 ||
        flags == (kFlagData | kFlagUnreliable)) {
        ++stats_.malformed;
        return false;
    }
    if (flags & kFlagUnreliable) {
        if (r.Remaining() > options_.maxFragment) {
            ++stats_.malformed;
            return false;
        }
        // Returns without setting ackPending_: this lane has no sequence numbers, so there is
        // nothing to acknowledge.
        TakeAck(ackNext, ackBits, nowMs);
        delivered.emplace_back(r.Rest().begin(), r.Rest().end());
        ++stats_.unreliableDelivered;
        return true;
    }
    Incoming in;
    uint32_t seq = 0;
    if (flags & kFlagData) {
        if (!r.U32(seq) || !r.U16(in.index) || !r.U16(in.count) || in.count == 0 || in.index >= in.count ||
            r.Remaining() > options_.maxFragment) {
            ++stats_.malformed;
            return false;
        }
        in.payload.assign(r.Rest().begin(), r.Rest().end());
    } else if (r.Remaining() != 0) {
        ++stats_.malformed;
        return false;
    }
    // Runs only once the whole datagram has decoded, so a malformed one cannot change the sender's
    // state.
    TakeAck(ackNext, ackBits, nowMs);
    if (!(flags & kFlagData)) return true;
    // The wait counts from the first unacknowledged arrival; restarting it for each fragment would
    // let a steady stream postpone the acknowledgement. Duplicates set it too, which repeats one
    // that was lost.
    if (!ackPending_) ackPendingSinceMs_ = nowMs;
    ackPending_ = true;
    // Unsigned distance: with next_ at 100 and a window of 256, sequences 100 to 355 are accepted,
    // while 99 wraps to a huge value and is dropped.
    const uint32_t ahead = seq - next_;
    if (ahead >= options_.window || ahead_.contains(seq)) {
        // Behind: an acknowledgement was lost and the peer sent it again. Too far ahead: dropped,
        // the peer sends it again later.
        ++stats_.duplicates;
        return true;
    }
    ahead_.emplace(seq, std::move(in));
    // One arrival that fills a gap can release several held fragments, and so complete several
    // messages.
    for (auto it = ahead_.find(next_); it != ahead_.end(); it = ahead_.find(next_)) {
        Deliver(it->second, delivered);
        ahead_.erase(it);
        ++next_;
    }
    return true;
}

} // namespace bramble
