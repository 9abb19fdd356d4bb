/*
 * Checks the price boosts on a bare table first, then in whole games whose UTC clock is pinned
 * inside a slot that draws the wanted event. The game tests find such a slot with FindSlot, start
 * an EventGame late in it and compare the manager's signs, counters and item prices with values
 * drawn again from the same slot and project id. The prices copied in Start, before the events
 * switch on, are the baseline. Where a test steps past the slot's end, it checks that the event
 * has been undone.
 */
#include "events/EventGame.h"
#include "events/PriceBoosts.h"
#include "farming/OldCrateHandler.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

// Start multiplies one row and returns a handle; End takes that handle to undo that one boost. The
// comparisons use the whole table, so a change to a neighbouring row fails too.
TEST(PriceBoostsTest, EachBoostRestoresExactlyWhatItFoundWhateverOverlaps) {
    const std::vector<int> original{5, 7, 0, 2147483000};
    std::vector<int> prices = original;
    PriceBoosts boosts;

    int x3 = boosts.Start(prices, 1, 3);
    EXPECT_EQ(prices[1], 21);
    boosts.End(prices, x3);
    EXPECT_EQ(prices, original) << "a fruit worth 7 is worth 7 again after an x3";

    // Overlaps on one fruit and on two, ended in every order: the table comes back as it was.
    for (int order = 0; order < 4; ++order) {
        // An order below 2 puts both boosts on row 1, 7 * 2 * 3 = 42; otherwise the x3 goes to row
        // 0 and row 1 shows 14. An even order ends the x3 first and an odd one the x2, so a boost
        // must come off cleanly even when a later one is still running.
        int a = boosts.Start(prices, 1, 2);
        int b = boosts.Start(prices, order < 2 ? 1 : 0, 3);
        EXPECT_EQ(prices[1], order < 2 ? 42 : 14) << order;
        boosts.End(prices, order % 2 ? a : b);
        boosts.End(prices, order % 2 ? b : a);
        boosts.End(prices, a); // ending twice changes nothing
        EXPECT_EQ(prices, original) << order;
        EXPECT_TRUE(boosts.Empty());
    }
    // 2147483000 * 3 does not fit in an int, so the price stops at 2147483647. Dividing that by 3
    // would give 715827882, so the old price cannot be worked back from the boosted one.
    int big = boosts.Start(prices, 3, 3);
    EXPECT_EQ(prices[3], 2147483647) << "capped, not wrapped";
    boosts.End(prices, big);
    EXPECT_EQ(prices, original);
    // The table has rows 0 to 3, so row 9 starts no boost and the handle is 0.
    EXPECT_EQ(boosts.Start(prices, 9, 2), 0) << "not a row of the table";
}

// Fractions of a second are dropped, so 59.9 still reads 59, and the minutes part appears from
// exactly 60. A time already past shows as zero.
TEST(EventManagerTest, CountdownTexts) {
    EXPECT_EQ(EventManager::CountdownText(0), "(0 sec)");
    EXPECT_EQ(EventManager::CountdownText(-3), "(0 sec)");
    EXPECT_EQ(EventManager::CountdownText(59.9), "(59 sec)");
    EXPECT_EQ(EventManager::CountdownText(60), "(1 min, 0 sec)");
    EXPECT_EQ(EventManager::CountdownText(14 * 60 + 5.5), "(14 min, 5 sec)");
}

// The slot after this one must not be a boost, or it would change the table again just when the
// original prices are expected.
TEST(EventManagerTest, AnX2SlotDoublesItsFruitAndTheSlotEndRestoresTheTable) {
    TempDir dir;
    TimePoint slot = FindSlot(EventSchedule::kEventA, NotABoost);
    // Fourteen minutes into a quarter-hour slot leaves at most a minute to step through before the
    // event ends.
    EventGame g(dir.Path(), slot + 14min);
    ASSERT_TRUE(g.Start());
    EventManager* events = g.Events();
    EXPECT_EQ(events->currentEventIndex, EventSchedule::kEventA);
    // The draw takes just the slot, the project id and a label, so it can be repeated here and
    // must name the fruit the manager picked.
    int fruit = EventSchedule::DrawBoostedFruit(slot, BuildSettings().cloudProjectId, "EventA");
    EXPECT_EQ(events->pickedFruit, fruit);
    std::vector<int> boosted = g.prices;
    boosted[size_t(fruit)] *= 2;
    EXPECT_EQ(g.Items()->ItemValue, boosted);
    EXPECT_TRUE(events->OfferSignAnimator->GetBool("Activate"));
    EXPECT_EQ(events->BoostMultiplicationText->text, "x2 VALUE");
    std::string name = g.Items()->NameOf(fruit);
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    EXPECT_EQ(events->BoostedFruitText->text, name);
    // Gives the countdown time to be written. The searched text occurs in both the seconds form
    // and the minutes form.
    g.Run(1.5);
    EXPECT_NE(events->OfferCountdowntxt->text.find("sec)"), std::string::npos);

    // The slot ends in the middle of the event: the next slot's draw follows at once.
    g.RunUntil(slot + EventSchedule::kSlotLength + 2s);
    EXPECT_EQ(g.Items()->ItemValue, g.prices);
    EXPECT_FALSE(events->OfferSignAnimator->GetBool("Activate"));
    EXPECT_EQ(events->currentEventIndex, DrawnIndex(slot + EventSchedule::kSlotLength));
}

// The next slot must not draw a flood as well, or the sea would still be up when it is measured
// again.
TEST(EventManagerTest, TheFloodRaisesTheSeaForItsSlotAndLowersItAfter) {
    TempDir dir;
    TimePoint slot = FindSlot(EventSchedule::kFlood, [](int i) { return i != EventSchedule::kFlood; });
    EventGame g(dir.Path(), slot + 14min);
    ASSERT_TRUE(g.Start());
    EventManager* events = g.Events();
    GameObject* sea = g.game->With([&] { return g.game->device().Find("Sea"); });
    ASSERT_TRUE(sea && events->OceanAnimator && events->DebrisAnimator);
    EXPECT_EQ(events->currentEventIndex, EventSchedule::kFlood);
    EXPECT_TRUE(events->OceanAnimator->GetBool("Flood"));
    EXPECT_TRUE(events->DebrisAnimator->GetBool("Flood"));
    // The sea needs time to rise after the flag is set. The height read here is also the mark from
    // which the later fall is measured.
    g.Run(6);
    float flooded = sea->transform().Position().y;
    EXPECT_GT(flooded, -0.2f);
    g.RunUntil(slot + EventSchedule::kSlotLength + 6s);
    EXPECT_FALSE(events->OceanAnimator->GetBool("Flood"));
    EXPECT_LT(sea->transform().Position().y, flooded - 0.4f);
}

// Two folders act as two devices: the finished quest is remembered in the first one's preferences,
// and the second has no record of it.
TEST(EventManagerTest, FourSalesOfTheRarityFinishTheQuestOncePerDeviceAndSlot) {
    TempDir dir, other;
    TimePoint slot = FindSlot(EventSchedule::kQuest, [](int i) { return i != EventSchedule::kQuest; });
    EventSchedule::QuestDraw draw = EventSchedule::DrawQuest(slot, BuildSettings().cloudProjectId);
    {
        EventGame g(dir.Path(), slot + 10min);
        ASSERT_TRUE(g.Start());
        EventManager* events = g.Events();
        ASSERT_EQ(events->currentEventIndex, EventSchedule::kQuest);
        EXPECT_EQ(events->pickedRarity, draw.rarity);
        EXPECT_TRUE(events->QuestSignAnimator->GetBool("Activate"));
        EXPECT_EQ(events->QuestProgressBar->fillAmount, 0);
        int item = g.ItemOfRarity(draw.rarity);
        // Any rarity but the quest's will do: 0, or 1 when the quest itself asks for 0.
        int otherItem = g.ItemOfRarity(draw.rarity == 0 ? 1 : 0);
        ASSERT_GE(item, 0);
        g.Sell(otherItem);
        EXPECT_EQ(events->QuestProgress, 0) << "another rarity does not count";
        for (int i = 1; i <= 3; ++i) {
            g.Sell(item);
            EXPECT_EQ(events->QuestProgress, i);
            EXPECT_FLOAT_EQ(events->QuestProgressBar->fillAmount, 0.25f * float(i));
        }
        auto crates = [&] { return events->CrateSpawnLocation->transform().ChildCount(); };
        EXPECT_EQ(crates(), 0u);
        g.Sell(item);
        ASSERT_EQ(crates(), 1u);
        auto* crate = events->CrateSpawnLocation->transform().GetChild(0)->gameObject().GetComponent<OldCrateHandler>();
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(g.Items()->RarityOf(crate->StoredSeed), draw.rarity) << crate->StoredSeed;
        EXPECT_GT(g.Items()->GrowthTimeMinutes[size_t(crate->StoredSeed)], 0) << "a seed that grows";
        EXPECT_FALSE(events->QuestSignAnimator->GetBool("Activate"));
        // The stored hash identifies the finished quest. The same slot and project id give the
        // same hash again, which lets the next game on this folder recognise it.
        EXPECT_EQ(g.game->device().Prefs().GetInt(EventManager::kLastSeedKey), draw.hash);
        g.Sell(item);
        EXPECT_EQ(crates(), 1u) << "a fifth sale changes nothing";
        EXPECT_FLOAT_EQ(events->QuestProgressBar->fillAmount, 1.0f);
        EXPECT_EQ(events->currentEventIndex, EventSchedule::kQuest) << "until the slot ends";
    }
    {
        EventGame again(dir.Path(), slot + 12min);
        ASSERT_TRUE(again.Start());
        EXPECT_EQ(again.Events()->currentEventIndex, -1) << "this device finished this slot's quest";
        EXPECT_FALSE(again.Events()->QuestSignAnimator->GetBool("Activate"));
    }
    EventGame elsewhere(other.Path(), slot + 12min);
    ASSERT_TRUE(elsewhere.Start());
    EXPECT_EQ(elsewhere.Events()->currentEventIndex, EventSchedule::kQuest) << "another device is still offered it";
}

TEST(EventManagerTest, ARelicBoostOverlappingTheSlotsBoostLeavesNoPriceChanged) {
    TempDir dir;
    TimePoint slot = FindSlot(EventSchedule::kEventA, NotABoost);
    EventGame g(dir.Path(), slot + 14min);
    ASSERT_TRUE(g.Start());
    EventManager* events = g.Events();
    const std::string& project = BuildSettings().cloudProjectId;
    int a = EventSchedule::DrawBoostedFruit(slot, project, "EventA");
    int b = EventSchedule::DrawBoostedFruit(slot, project, "EventB");
    // Starts the x3 by hand while the slot's x2 is running. Multiplying the expected rows one
    // after the other also covers both draws naming the same fruit, which is then worth six times
    // its price.
    int relic = g.game->With([&] { return events->StartEventB(); });
    std::vector<int> expected = g.prices;
    expected[size_t(a)] *= 2;
    expected[size_t(b)] *= 3;
    EXPECT_EQ(g.Items()->ItemValue, expected);

    g.RunUntil(slot + EventSchedule::kSlotLength + 2s); // the slot's x2 ends first
    expected = g.prices;
    expected[size_t(b)] *= 3;
    EXPECT_EQ(g.Items()->ItemValue, expected);
    EXPECT_TRUE(events->OfferSignAnimator->GetBool("Activate")) << "the relic's boost still shows";
    // With the x2 gone, the manager must point to the fruit that is still boosted.
    EXPECT_EQ(events->pickedFruit, b);

    g.game->With([&] { events->EndEventB(relic); });
    EXPECT_EQ(g.Items()->ItemValue, g.prices);
    EXPECT_FALSE(events->OfferSignAnimator->GetBool("Activate"));
}

} // namespace
} // namespace bramble
