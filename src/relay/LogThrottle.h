#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace bramble {

// What the relay may log about, each kind with its own allowance, so that a flood of one kind of
// bad traffic writes a few lines a second instead of one per datagram.
enum class RelayLogKind : uint8_t {
    Malformed,
    Throttled,
    OverBuffer,
    JoinRefused,
    JoinLimited,
    Handshake,
    Capped,
    SocketError,
    Allocation,
    Registry,
    Forward,
    Count
};

class LogThrottle {
public:
    explicit LogThrottle(int linesPerWindow = 5, uint64_t windowMs = 1000)
        : linesPerWindow_(linesPerWindow), windowMs_(windowMs) {}

    // Lines of this kind allowed per window instead of the default.
    void SetAllowance(RelayLogKind kind, int linesPerWindow) { slots_[size_t(kind)].allowance = linesPerWindow; }
    // True when a line of this kind may be written now; a refused line is only counted.
    bool Allow(RelayLogKind kind, uint64_t nowMs);
    // " (N similar lines suppressed)" for the lines refused since the last one written, once.
    std::string TakeSuppressedNote(RelayLogKind kind);
    uint64_t TotalSuppressed() const { return totalSuppressed_; }

private:
    struct Slot {
        uint64_t windowStart = 0;
        int written = 0;
        uint64_t suppressed = 0;
        bool started = false;
        int allowance = -1; // -1: the default
    };
    int linesPerWindow_;
    uint64_t windowMs_;
    std::array<Slot, size_t(RelayLogKind::Count)> slots_{};
    uint64_t totalSuppressed_ = 0;
};

} // namespace bramble
