/*
 * Caps log lines per kind in fixed time windows.
 */
#include "relay/LogThrottle.h"

namespace bramble {

// A window starts with the first call after the previous one ran out. The suppressed count
// outlives windows, growing until TakeSuppressedNote reports and clears it.
bool LogThrottle::Allow(RelayLogKind kind, uint64_t nowMs) {
    Slot& s = slots_[size_t(kind)];
    if (!s.started || nowMs - s.windowStart >= windowMs_) {
        s.started = true;
        s.windowStart = nowMs;
        s.written = 0;
    }
    if (s.written < (s.allowance >= 0 ? s.allowance : linesPerWindow_)) {
        ++s.written;
        return true;
    }
    ++s.suppressed;
    ++totalSuppressed_;
    return false;
}

std::string LogThrottle::TakeSuppressedNote(RelayLogKind kind) {
    Slot& s = slots_[size_t(kind)];
    if (s.suppressed == 0) return {};
    std::string note = " (" + std::to_string(s.suppressed) + " similar lines suppressed)";
    s.suppressed = 0;
    return note;
}

} // namespace bramble
