#pragma once
#include <chrono>
#include <optional>

namespace bramble {

// The UTC clock of one device. Tests pin it and move it.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    TimePoint UtcNow() const { return fixed_ ? *fixed_ : std::chrono::system_clock::now() + offset_; }
    void SetFixed(TimePoint t) { fixed_ = t; }
    void Advance(std::chrono::system_clock::duration d) {
        if (fixed_)
            *fixed_ += d;
        else
            offset_ += d;
    }
    void Unpin() { fixed_.reset(); }

private:
    std::optional<TimePoint> fixed_;
    std::chrono::system_clock::duration offset_{};
};

} // namespace bramble
