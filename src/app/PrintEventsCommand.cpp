/*
 * Prints a run of event slots to standard output and takes the whole command line for itself. A
 * first pass only looks for --print-events and returns nothing when it is absent, which tells the
 * caller that this command was not asked for. Otherwise a second pass lays the options over the
 * settings file, and FROM and COUNT are checked before the first line is written.
 */
#include "app/PrintEventsCommand.h"

#include "engine/core/Log.h"
#include "engine/platform/ContentFolder.h"
#include "events/EventSettings.h"
#include "events/SchedulePrinter.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace bramble {
namespace {

constexpr int64_t kMaxSlots = 10'000'000;

// Returns 2 for a bad command line, which keeps it apart from the 1 of a failed final flush.
int Fail(const std::string& message) {
    std::fprintf(stderr,
                 "bramblecrest: %s\nusage: bramblecrest --print-events yyyyMMddHHmm COUNT "
                 "[--event-odds a,b,c,d,e] [--cloud-project-id TEXT]\n",
                 message.c_str());
    return 2;
}

} // namespace

std::optional<int> RunPrintEventsCommand(int argc, char** argv) {
    int at = -1;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--print-events") at = i;
    if (at < 0) return std::nullopt;

    Log log;
    log.SetEcho(true);
    // Loaded before the options are read, so that values on the command line replace those of the
    // file.
    EventSettings settings = EventSettings::Load(ContentFile("settings.json"), log);
    std::string from, count;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that stands last has no value and is reported as an unexpected argument.
        const bool hasValue = i + 1 < argc;
        if (arg == "--print-events") {
            if (i + 2 >= argc) return Fail("--print-events needs FROM and COUNT");
            from = argv[++i];
            count = argv[++i];
        } else if (arg == "--event-odds" && hasValue) {
            if (!EventSettings::ParseOdds(argv[++i], settings.eventOdds))
                return Fail("--event-odds wants numbers of 0 or more separated by commas");
        } else if (arg == "--cloud-project-id" && hasValue) {
            settings.cloudProjectId = argv[++i];
            if (!EventSettings::ValidProjectId(settings.cloudProjectId))
                return Fail("--cloud-project-id wants a text of 1 to 128 bytes");
        } else {
            return Fail("unexpected argument " + arg);
        }
    }
    EventSchedule::TimePoint start;
    if (!EventSchedule::ParseSlotText(from, start)) return Fail("FROM must be a UTC time as yyyyMMddHHmm");
    int64_t n = 0;
    const auto r = std::from_chars(count.data(), count.data() + count.size(), n);
    if (r.ec != std::errc() || r.ptr != count.data() + count.size() || n < 0 || n > kMaxSlots)
        return Fail("COUNT must be a whole number from 0 to 10000000");

    // Written in chunks so a long schedule never sits in memory at once.
    EventSchedule::TimePoint slot = EventSchedule::SlotStart(start);
    std::string chunk;
    for (int64_t i = 0; i < n; ++i, slot += EventSchedule::kSlotLength) {
        chunk += ScheduleLine(slot, settings);
        // Writes out once the chunk is past 65536 bytes. What is left, or nothing for a COUNT of
        // 0, goes out after the loop.
        if (chunk.size() > (1 << 16)) {
            std::fwrite(chunk.data(), 1, chunk.size(), stdout);
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace bramble
