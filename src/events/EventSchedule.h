#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class SubtractiveRandom;

// The pure arithmetic of the island's 15-minute event slots: which event a slot draws, which
// fruit its boosts pick and which rarity its quest asks for. Every device computes it alike from
// the slot's start time, the build's project identifier and the event odds alone.
namespace EventSchedule {

using TimePoint = std::chrono::system_clock::time_point;

inline constexpr int kEventA = 0; // fruit value x2
inline constexpr int kFlood = 1;
inline constexpr int kEventB = 2;  // fruit value x3
inline constexpr int kNothing = 3; // the slot counts down with nothing started
inline constexpr int kQuest = 4;   // rarity quest
inline constexpr int kEventKinds = 5;

inline constexpr std::chrono::minutes kSlotLength{15};

// The boostable fruit in the order the shuffle permutes.
const std::vector<int>& BoostableFruit();
// The rarities a quest may ask for, in shuffle order.
const std::vector<int>& QuestRarities();

// Start of the slot holding t (slots are aligned to 2000-01-01 00:00 UTC).
TimePoint SlotStart(TimePoint t);
// 100-nanosecond units since 0001-01-01 00:00:00 UTC.
int64_t Ticks(TimePoint t);
// "yyyyMMddHHmm" of t, UTC.
std::string SlotText(TimePoint t);
// Parses "yyyyMMddHHmm" as UTC; false on anything else.
bool ParseSlotText(std::string_view text, TimePoint& out);

// First four bytes of SHA-256(input), little-endian, as a signed integer.
int32_t DeterministicHash(std::string_view input);

// The schedule index the slot draws, or -1 when the odds leave it without one. eventCount is
// the number of indices tried; odds missing past the end of eventOdds count as 0.
int DrawEventIndex(TimePoint slotStart, const std::vector<float>& eventOdds, int eventCount = kEventKinds);

// The seed text of a slot's boost or quest draw: "yyyyMMddHHmm" + project id + type.
std::string DrawSeedText(TimePoint slotStart, std::string_view projectId, std::string_view type);
// The fruit a boost of the given type ("EventA" or "EventB") picks in this slot.
int DrawBoostedFruit(TimePoint slotStart, std::string_view projectId, std::string_view type);

struct QuestDraw {
    int rarity = 0;
    int32_t hash = 0; // remembered as "LastSeed" once this device finishes the quest
};
QuestDraw DrawQuest(TimePoint slotStart, std::string_view projectId);

// Everything a slot draws, with each digest computed once.
struct SlotDraws {
    int index = -1;
    int fruitA = 0;
    int fruitB = 0;
    QuestDraw quest;
};
SlotDraws DrawSlot(TimePoint slotStart, const std::vector<float>& eventOdds, std::string_view projectId);

// Fisher-Yates from the last index down, drawing j below i + 1.
void Shuffle(std::vector<int>& list, SubtractiveRandom& random);

} // namespace EventSchedule
} // namespace bramble
