/*
 * Converts between UTC instants and three text forms: the day key, the stored date-time and ISO
 * 8601. Each parser walks one position through the text with Digits and Expect, which advance it
 * only on success, and stops at the first mismatch. The numbers then go through Civil or At, which
 * refuse impossible dates and out-of-range times, so a bad text ends as nullopt.
 */
#include "economy/UtcDate.h"
#include <cstdio>

namespace bramble::UtcDate {

using namespace std::chrono;

namespace {

// Reads exactly n digits at text[pos]; advances pos.
bool Digits(std::string_view text, size_t& pos, int n, int& out) {
    // The length is checked before any character is read, and pos and out change only once all n
    // digits are accepted.
    if (pos + size_t(n) > text.size()) return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        char c = text[pos + size_t(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += size_t(n);
    out = v;
    return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

std::optional<Days> Civil(int y, int m, int d) {
    year_month_day ymd{year{y}, month{unsigned(m)}, day{unsigned(d)}};
    // Month lengths and leap years count here: 2024-02-29 passes, 2023-02-29 gives nothing.
    if (!ymd.ok()) return std::nullopt;
    return sys_days{ymd};
}

std::optional<TimePoint> At(int y, int mo, int d, int h, int mi, int s) {
    auto day = Civil(y, mo, d);
    // Second 60 is accepted as a leap second and carries over in the sum: 23:59:60 becomes
    // 00:00:00 of the next day.
    if (!day || h > 23 || mi > 59 || s > 60) return std::nullopt;
    return TimePoint{*day} + hours{h} + minutes{mi} + seconds{s};
}

} // namespace

Days DayOf(TimePoint t) {
    // Rounding down, not towards zero, keeps instants before 1970 on their own day.
    return floor<days>(t);
}

TimePoint NextMidnight(TimePoint t) {
    // An instant exactly at midnight yields the following midnight, so the result is later than t.
    return TimePoint{DayOf(t) + days{1}};
}

std::string DayKey(TimePoint t) {
    year_month_day ymd{DayOf(t)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

std::optional<Days> ParseDayKey(std::string_view text) {
    size_t pos = 0;
    int y, m, d;
    if (text.size() != 8 || !Digits(text, pos, 4, y) || !Digits(text, pos, 2, m) || !Digits(text, pos, 2, d))
        return std::nullopt;
    return Civil(y, m, d);
}

std::string DateTimeText(TimePoint t) {
    Days day = DayOf(t);
    year_month_day ymd{day};
    hh_mm_ss hms{floor<seconds>(t - TimePoint{day})};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return buf;
}

std::optional<TimePoint> ParseDateTimeText(std::string_view text) {
    size_t pos = 0;
    int y, mo, d, h, mi, s;
    if (!Digits(text, pos, 4, y) || !Expect(text, pos, '-') || !Digits(text, pos, 2, mo) || !Expect(text, pos, '-') ||
        !Digits(text, pos, 2, d) || !Expect(text, pos, ' ') || !Digits(text, pos, 2, h) || !Expect(text, pos, ':') ||
        !Digits(text, pos, 2, mi) || !Expect(text, pos, ':') || !Digits(text, pos, 2, s) || pos != text.size())
        return std::nullopt;
    return At(y, mo, d, h, mi, s);
}

std::optional<TimePoint> ParseIso8601(std::string_view text) {
    size_t pos = 0;
    int y, mo, d, h, mi, s;
    if (!Digits(text, pos, 4, y) || !Expect(text, pos, '-') || !Digits(text, pos, 2, mo) || !Expect(text, pos, '-') ||
        !Digits(text, pos, 2, d) || !Expect(text, pos, 'T') || !Digits(text, pos, 2, h) || !Expect(text, pos, ':') ||
        !Digits(text, pos, 2, mi) || !Expect(text, pos, ':') || !Digits(text, pos, 2, s))
        return std::nullopt;
    auto base = At(y, mo, d, h, mi, s);
    if (!base) return std::nullopt;
    TimePoint t = *base;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int64_t micros = 0;
        int n = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Digits after the sixth are counted but dropped: ".1234567" gives 123456
            // microseconds.
            if (n < 6) micros = micros * 10 + (text[pos] - '0');
            ++n;
            ++pos;
        }
        if (n == 0 || n > 9) return std::nullopt;
        // Pads short fractions to microseconds: ".5" reads as 5 and becomes 500000.
        for (int i = n; i < 6; ++i)
            micros *= 10;
        t += duration_cast<system_clock::duration>(microseconds{micros});
    }
    // Z must be the last character; without it a signed offset is required, since a bare local
    // time names no instant.
    if (pos < text.size() && text[pos] == 'Z') return pos + 1 == text.size() ? std::optional{t} : std::nullopt;
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return std::nullopt;
    int sign = text[pos++] == '-' ? -1 : 1;
    int oh, om;
    if (!Digits(text, pos, 2, oh) || !Expect(text, pos, ':') || !Digits(text, pos, 2, om) || pos != text.size() ||
        oh > 18 || om > 59)
        return std::nullopt;
    // Local time is ahead of UTC for a positive offset, so it is subtracted: 12:34+02:00 is 10:34
    // UTC, while 12:34-05:00 is 17:34.
    return t - sign * (hours{oh} + minutes{om});
}

} // namespace bramble::UtcDate
