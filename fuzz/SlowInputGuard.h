#pragma once
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Aborts (so libFuzzer keeps the input as a crash) when one input takes more than 100 ms of CPU.
// libFuzzer's own -timeout counts whole seconds, far too coarse for a decoder on a game's hot path;
// CPU time rather than wall time, so a busy machine does not raise false alarms.
class SlowInputGuard {
public:
    static constexpr double kLimitMs = 100.0;

    SlowInputGuard() { start_ = Now(); }
    ~SlowInputGuard() {
        double ms = Now() - start_;
        if (ms > kLimitMs) {
            std::fprintf(stderr, "==SLOW INPUT== %.1f ms of CPU for one input (limit %.0f ms)\n", ms,
                         kLimitMs);
            std::abort();
        }
    }

private:
    static double Now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    }
    double start_;
};
