/*
 * Pins the schedule's arithmetic to fixed numbers: the random sequence of a seed, the slot a
 * moment falls in, the hash of a text, and the event, fruit and quest of a slot. The draws take no
 * input beyond the slot, the odds or project id and a label, so equal inputs must give equal
 * events everywhere. A change that alters one of these numbers alters what players are offered.
 */
#include "events/EventSchedule.h"
#include "events/SubtractiveRandom.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace std::chrono;
using EventSchedule::TimePoint;

TimePoint Utc(int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
    return TimePoint(sys_days{year{y} / month{mo} / day{d}}) + hours{h} + minutes{mi} + seconds{s};
}

TEST(SubtractiveRandomTest, MatchesThePublishedSequences) {
    struct Case {
        int32_t seed;
        double first, second;
    };
    for (const Case& c :
         {Case{0, 0.7262432699679598, 0.8173253595909687}, Case{1, 0.24866858415709278, 0.11074397718102856},
          Case{42, 0.6681064659115423, 0.14090729837348093}}) {
        SubtractiveRandom r(c.seed);
        EXPECT_DOUBLE_EQ(r.Sample(), c.first) << c.seed;
        EXPECT_DOUBLE_EQ(r.Sample(), c.second) << c.seed;
    }
    // The most negative seed is folded onto the largest one; large seeds wrap on 32 bits.
    SubtractiveRandom low(INT32_MIN), high(INT32_MAX);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(low.Next(1000), high.Next(1000));
}

// A slot start is the moment rounded down to a quarter hour: 00:44:59 gives 00:30, while 00:45
// already opens the next slot.
TEST(EventScheduleTest, SlotsAlignToQuarterHoursAndCountTicks) {
    EXPECT_EQ(EventSchedule::SlotStart(Utc(2026, 12, 18, 0, 44, 59)), Utc(2026, 12, 18, 0, 30));
    EXPECT_EQ(EventSchedule::SlotStart(Utc(2026, 12, 18, 0, 45)), Utc(2026, 12, 18, 0, 45));
    EXPECT_EQ(EventSchedule::SlotStart(Utc(1999, 12, 31, 23, 59)), Utc(1999, 12, 31, 23, 45));
    // Ticks are units of 100 ns since the start of year 1: 739967 days and 30 minutes are
    // 63933150600 seconds, times ten million.
    EXPECT_EQ(EventSchedule::Ticks(Utc(2026, 12, 18, 0, 30)), 639331506000000000LL);
    EXPECT_EQ(EventSchedule::SlotText(Utc(2026, 1, 2, 3, 4)), "202601020304");

    TimePoint parsed;
    ASSERT_TRUE(EventSchedule::ParseSlotText("202612180030", parsed));
    EXPECT_EQ(parsed, Utc(2026, 12, 18, 0, 30));
    // In order: empty, a digit short, a digit over, a stray letter with month 13, 30 February, and
    // hour 24. A date that does not exist must be refused, not rolled over.
    for (const char* bad :
         {"", "20261218003", "2026121800300", "20261318003x", "202602300030", "202612182400"})
        EXPECT_FALSE(EventSchedule::ParseSlotText(bad, parsed)) << bad;
}

TEST(EventScheduleTest, HashReadsTheDigestLittleEndian) {
    EXPECT_EQ(EventSchedule::DeterministicHash("639331506000000000-1"), 1772458360);
}

// Worked out from the draw rules, independently of this code, for the odds and project id below.
TEST(EventScheduleTest, SlotsDrawTheirEventFruitAndQuest) {
    const std::vector<float> odds{0.22f, 0.12f, 0.1f, 0.36f, 0.2f};
    const std::string project = "bramblecrest-7c1e2a94";
    struct Row {
        const char* slot;
        int index, fruitA, fruitB, rarity;
        int32_t questHash;
    };
    // Fruits and quest are checked whichever event the slot draws, since they do not depend on the
    // index. The hash is signed and negative in four of these rows, yet the rarity stays between 0
    // and 5.
    for (const Row& row :
         {Row{"202612180030", 1, 23, 12, 1, -810944308}, Row{"202612180045", 1, 15, 23, 0, -1960714529},
          Row{"202612180100", 3, 18, 7, 4, 1292058025}, Row{"202612180115", 0, 9, 22, 0, -1395476614},
          Row{"202612180130", 3, 10, 7, 5, 593987034}, Row{"202612180145", 4, 18, 15, 1, -1375110431}}) {
        TimePoint slot;
        ASSERT_TRUE(EventSchedule::ParseSlotText(row.slot, slot));
        EXPECT_EQ(EventSchedule::DrawEventIndex(slot, odds), row.index) << row.slot;
        EXPECT_EQ(EventSchedule::DrawBoostedFruit(slot, project, "EventA"), row.fruitA) << row.slot;
        EXPECT_EQ(EventSchedule::DrawBoostedFruit(slot, project, "EventB"), row.fruitB) << row.slot;
        const auto quest = EventSchedule::DrawQuest(slot, project);
        EXPECT_EQ(quest.rarity, row.rarity) << row.slot;
        EXPECT_EQ(quest.hash, row.questHash) << row.slot;
    }
}

TEST(EventScheduleTest, OddsBelowOneLeaveSlotsEmptyAndMissingOddsCountAsZero) {
    const TimePoint slot = Utc(2026, 12, 18, 0, 30); // draws r in the flood's band for the odds above
    EXPECT_EQ(EventSchedule::DrawEventIndex(slot, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}), -1);
    // The odds stack up as bands from 0, so index 1 covers 0.22 to 0.34. The same r lies beyond a
    // lone 0.22, giving -1, and inside a lone 1.0, giving 0.
    EXPECT_EQ(EventSchedule::DrawEventIndex(slot, {0.22f}), -1);
    EXPECT_EQ(EventSchedule::DrawEventIndex(slot, {1.0f}), 0);
}

} // namespace
} // namespace bramble
