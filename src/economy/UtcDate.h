#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace bramble {

// UTC calendar helpers of the daily features: day keys "yyyyMMdd", midnights, the stored
// date-time text and the time service's ISO 8601 answers.
namespace UtcDate {

using TimePoint = std::chrono::system_clock::time_point;
using Days = std::chrono::sys_days;

Days DayOf(TimePoint t);
// The UTC midnight that ends t's day.
TimePoint NextMidnight(TimePoint t);
// "yyyyMMdd".
std::string DayKey(TimePoint t);
std::optional<Days> ParseDayKey(std::string_view text);
// The stored date-time text, "yyyy-MM-dd HH:mm:ss", and its reading (a bad text gives nothing).
std::string DateTimeText(TimePoint t);
std::optional<TimePoint> ParseDateTimeText(std::string_view text);
// "2024-05-01T12:34:56.123456+02:00" (or "Z") as the instant it names.
std::optional<TimePoint> ParseIso8601(std::string_view text);

} // namespace UtcDate

} // namespace bramble
