/*
 * Turns a moment into the draws of its 15-minute slot, keeping no state between calls. A time is
 * first rounded down to its slot start; that start, as a tick count or as digits joined to project
 * id and type, is hashed, and the hash seeds a fresh SubtractiveRandom. One sample walked along
 * the odds gives the event index, while a shuffled list's first item gives a fruit or rarity. The
 * draws do not round the time themselves, so callers must pass a slot start: another minute gives
 * another hash.
 */
#include "events/EventSchedule.h"

#include "events/SubtractiveRandom.h"

#include <openssl/sha.h>

#include <cstdio>

namespace bramble::EventSchedule {
namespace {

using namespace std::chrono;

// 2000-01-01 00:00:00 UTC, the origin the slots are counted from.
constexpr sys_days kSlotOrigin = sys_days{year{2000} / January / 1};
// 0001-01-01 00:00:00 UTC in seconds before the Unix epoch.
constexpr int64_t kTicksAtUnixEpoch = 621355968000000000LL;

} // namespace

const std::vector<int>& BoostableFruit() {
    // The order is part of the result: the shuffle moves positions, not values, so sorting 15 into
    // place would change which fruit a seed yields.
    static const std::vector<int> fruit{0,  1,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                        13, 16, 18, 19, 20, 21, 22, 23, 15, 30, 32};
    return fruit;
}

const std::vector<int>& QuestRarities() {
    static const std::vector<int> rarities{0, 1, 2, 3, 4, 5};
    return rarities;
}

TimePoint SlotStart(TimePoint t) {
    const auto minutes = floor<std::chrono::minutes>(t - TimePoint(kSlotOrigin));
    // Integer division truncates toward zero, so times before the origin are shifted by 14 to
    // round down: minute -1 gives -15 / 15 = -1, the slot starting at -15, and minute -15 gives
    // that slot too.
    const auto slots = minutes.count() >= 0 ? minutes.count() / 15 : (minutes.count() - 14) / 15;
    return TimePoint(kSlotOrigin) + std::chrono::minutes(slots * 15);
}

int64_t Ticks(TimePoint t) {
    const auto sinceEpoch = duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(t.time_since_epoch());
    return kTicksAtUnixEpoch + sinceEpoch.count();
}

std::string SlotText(TimePoint t) {
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{floor<seconds>(t - day)};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u%02d%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()));
    return buf;
}

// Writes out only once every check has passed. The minute need not lie on a slot boundary, so a
// text ending in 1007 is accepted.
bool ParseSlotText(std::string_view text, TimePoint& out) {
    if (text.size() != 12) return false;
    int v[5] = {};
    const int widths[5] = {4, 2, 2, 2, 2};
    size_t pos = 0;
    for (int f = 0; f < 5; ++f) {
        for (int k = 0; k < widths[f]; ++k, ++pos) {
            const char c = text[pos];
            if (c < '0' || c > '9') return false;
            v[f] = v[f] * 10 + (c - '0');
        }
    }
    const year_month_day ymd{year{v[0]}, month{static_cast<unsigned>(v[1])},
                             day{static_cast<unsigned>(v[2])}};
    // ok() rejects dates the calendar lacks, such as 30 February; the digit check already rules
    // out negative fields.
    if (!ymd.ok() || v[3] > 23 || v[4] > 59) return false;
    out = TimePoint(sys_days{ymd}) + hours{v[3]} + minutes{v[4]};
    return true;
}

int32_t DeterministicHash(std::string_view input) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    // Assembling the bytes by shifts gives the same number on any byte order: 01 00 00 80 becomes
    // 0x80000001, which is -2147483647 once signed.
    const uint32_t u = uint32_t(digest[0]) | uint32_t(digest[1]) << 8 | uint32_t(digest[2]) << 16 |
                       uint32_t(digest[3]) << 24;
    return static_cast<int32_t>(u);
}

namespace {
// Takes the list by value so that the shared static list keeps its order for the next draw. The
// list must not be empty.
int ShuffledFirst(std::vector<int> list, int32_t seed) {
    SubtractiveRandom random(seed);
    Shuffle(list, random);
    return list[0];
}
} // namespace

int DrawEventIndex(TimePoint slotStart, const std::vector<float>& eventOdds, int eventCount) {
    // The slot's tick count followed by the index of the event running at draw time, always -1.
    const std::string input = std::to_string(Ticks(slotStart)) + "-1";
    SubtractiveRandom random(DeterministicHash(input));
    const float r = static_cast<float>(random.Sample());
    float sum = 0.0f;
    for (int i = 0; i < eventCount; ++i) {
        // The odds act as adjoining ranges: with 0.22, 0.12, 0.1 a sample of 0.3 passes 0.22 and
        // stops below 0.34, giving index 1. An entry of 0 is never chosen, and odds adding up to
        // less than 1 leave the rest to -1.
        sum += i < static_cast<int>(eventOdds.size()) ? eventOdds[i] : 0.0f;
        if (r < sum) return i;
    }
    return -1;
}

std::string DrawSeedText(TimePoint slotStart, std::string_view projectId, std::string_view type) {
    std::string text = SlotText(slotStart);
    text.append(projectId);
    text.append(type);
    return text;
}

void Shuffle(std::vector<int>& list, SubtractiveRandom& random) {
    for (int i = static_cast<int>(list.size()) - 1; i >= 1; --i) {
        // j may equal i, which leaves the item in place. Each pass uses one sample, so the 22
        // fruits take 21.
        const int j = random.Next(i + 1);
        std::swap(list[i], list[j]);
    }
}

int DrawBoostedFruit(TimePoint slotStart, std::string_view projectId, std::string_view type) {
    return ShuffledFirst(BoostableFruit(), DeterministicHash(DrawSeedText(slotStart, projectId, type)));
}

QuestDraw DrawQuest(TimePoint slotStart, std::string_view projectId) {
    // A slot's quest uses the seed text an x2 boost of that slot would.
    QuestDraw draw;
    draw.hash = DeterministicHash(DrawSeedText(slotStart, projectId, "EventA"));
    draw.rarity = ShuffledFirst(QuestRarities(), draw.hash);
    return draw;
}

SlotDraws DrawSlot(TimePoint slotStart, const std::vector<float>& eventOdds, std::string_view projectId) {
    SlotDraws d;
    d.index = DrawEventIndex(slotStart, eventOdds);
    std::string seedText = SlotText(slotStart);
    seedText.append(projectId);
    const size_t stem = seedText.size();
    seedText.append("EventA");
    d.quest.hash = DeterministicHash(seedText);
    // Fruit and rarity each start a new generator from the same hash, which keeps them equal to
    // what DrawBoostedFruit and DrawQuest return.
    d.fruitA = ShuffledFirst(BoostableFruit(), d.quest.hash);
    d.quest.rarity = ShuffledFirst(QuestRarities(), d.quest.hash);
    seedText.resize(stem);
    seedText.append("EventB");
    d.fruitB = ShuffledFirst(BoostableFruit(), DeterministicHash(seedText));
    return d;
}

} // namespace bramble::EventSchedule
