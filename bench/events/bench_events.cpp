// The schedule printer against the SHA-256 digests it cannot avoid: three per slot (the event
// draw, the x2 seed and the x3 seed; the quest shares the x2 seed text).
#include "events/EventSchedule.h"
#include "events/EventSettings.h"
#include "events/SchedulePrinter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace bramble;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kSlots = 100000;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The clock stops before the size is read and before the text is freed, so only the printing is
// timed.
double TimePrinter(EventSchedule::TimePoint from, const EventSettings& s, size_t& bytes) {
    const auto t0 = Clock::now();
    const std::string text = PrintSchedule(from, kSlots, s);
    const auto t1 = Clock::now();
    bytes = text.size();
    return Seconds(t0, t1);
}

// Hashes the three texts of each slot over the same range the printer covers. Building the texts
// is timed as well, so the baseline is slightly more than the digests alone.
double TimeDigests(EventSchedule::TimePoint from, const EventSettings& s, int32_t& sink) {
    const auto t0 = Clock::now();
    EventSchedule::TimePoint slot = from;
    for (int i = 0; i < kSlots; ++i, slot += EventSchedule::kSlotLength) {
        // Folding each hash into sink gives it a use, so the optimiser cannot drop the calls.
        sink ^= EventSchedule::DeterministicHash(std::to_string(EventSchedule::Ticks(slot)) + "-1");
        sink ^= EventSchedule::DeterministicHash(EventSchedule::DrawSeedText(slot, s.cloudProjectId, "EventA"));
        sink ^= EventSchedule::DeterministicHash(EventSchedule::DrawSeedText(slot, s.cloudProjectId, "EventB"));
    }
    return Seconds(t0, Clock::now());
}
} // namespace

int main() {
    EventSettings settings;
    EventSchedule::TimePoint from;
    EventSchedule::ParseSlotText("202612240000", from);
    std::vector<double> ratios, printer, digests;
    int32_t sink = 0;
    // Printer and digests run back to back, and each ratio is taken within one run, so a slow
    // spell of the machine weighs on both sides.
    for (int run = 0; run < 3; ++run) {
        size_t bytes = 0;
        const double p = TimePrinter(from, settings, bytes);
        const double d = TimeDigests(from, settings, sink);
        printer.push_back(p);
        digests.push_back(d);
        ratios.push_back(p / d);
    }
    // After sorting three values, index 0 is the minimum, 1 the median and 2 the maximum. The
    // indexes below rely on there being three runs.
    std::sort(ratios.begin(), ratios.end());
    std::sort(printer.begin(), printer.end());
    // The time shown for the digests is their best run, not the median, so the ratios on the next
    // line cannot be worked out from this one.
    std::printf("schedule printer, %d slots: %.3f s median (digests alone %.3f s)\n", kSlots, printer[1],
                *std::min_element(digests.begin(), digests.end()));
    std::printf("printer / digests ratio min %.2f median %.2f max %.2f (aim <= 3)\n", ratios[0], ratios[1], ratios[2]);
    // Letting the exit code depend on sink makes the hashes' result visible outside the program,
    // which keeps them from being optimised away.
    return sink == 42 ? 1 : 0;
}
