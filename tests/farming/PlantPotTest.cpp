/*
 * Takes a single plant pot through its life on a clock the test controls: planting, growing,
 * ripening, hanging fruit, clearing and resuming from restored fields. Game time paces the growing
 * loop while the wall clock is what the stored timestamp is measured against, so live tests
 * advance both together. Offline tests write the saved fields before the pot's first frame and let
 * the wall clock differ from the timestamp. The remaining tests cover reading time texts and the
 * shortest step length.
 */
#include "content/ItemTemplates.h"
#include "engine/physics/Rigidbody.h"
#include "farming/ItemsHandler.h"
#include "farming/PlantPotScript.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace std::chrono;
using TimePoint = system_clock::time_point;

// 09:00 UTC, the origin for the expected timestamps; "09:20:00Z" below is therefore twenty minutes
// after planting.
const TimePoint kT0 = sys_days{year{2026} / 6 / 1} + hours{9};

// One pot and the catalogue on a pinned clock; the fruit's growth time is set per test.
struct LonePot {
    // Must stay ahead of the device: members are built in this order and destroyed in reverse, so
    // the folder exists before the device takes its path and outlives it.
    test::TempDir dir;
    test::GameDevice game{dir.Path()};
    PlantPotScript* pot = nullptr;

    explicit LonePot(float growthMinutes, const char* tmpl = "LargePlantPot") {
        game.With([&] {
            // ASSERT macros cannot stand directly in a constructor because they return from the
            // function. Here they leave only the lambda, and pot stays null if the setup fails.
            ASSERT_TRUE(AddItemCatalogue(game.device()));
            game->GetClock().SetFixed(kT0);
            // Overwrites the growth time of fruit 0 in the shared table, so the catalogue has to
            // be in the scene first and the tests have to plant fruit 0.
            ItemsHandler::Instance()->GrowthTimeMinutes[0] = growthMinutes;
            GameObject* g = game->Instantiate(tmpl, {3, 0, 3}, Quaternion::Identity());
            ASSERT_NE(g, nullptr);
            pot = g->GetComponent<PlantPotScript>();
            ASSERT_NE(pot, nullptr);
            pot->TimeChange = 1;
        });
    }
    // Steps whole seconds of game time and moves the wall clock with them.
    void Minutes(double m) {
        // The tiny amount taken off keeps rounding in the summed time from adding one step too
        // many. One minute is 240 steps of 0.25 seconds.
        double until = game->GetTime().time + m * 60 - 1e-6;
        while (game->GetTime().time < until) {
            // The wall clock moves before the frame runs, so the pot already sees the new time in
            // that frame.
            game->GetClock().Advance(milliseconds{250});
            game.Step(1, 0.25f);
        }
    }
    int Stage() const { return pot->GrowingStage; }
    // Fruit counts while it is a child of a growing spot. Dropped fruit is detached and leaves the
    // count though it still exists.
    int Hanging() const {
        int n = 0;
        for (auto& spot : pot->FruitGrowingSpots)
            n += spot->transform().ChildCount();
        return n;
    }
    // True when the given stage's object is the only active one. The scan starts at 1, so asking
    // for stage 0 means that all the later stages are hidden.
    bool StageShown(int stage) const {
        for (size_t i = 1; i < pot->GrowthStages.size(); ++i)
            if (pot->GrowthStages[i]->ActiveSelf() != (int(i) == stage)) return false;
        return true;
    }
};

// With 4-minute steps the stages 2 to 5 come at 4, 8, 12 and 16 minutes, the three fruit at 20, 24
// and 28, and the clearing at 32.
TEST(PlantPot, PlantingGrowsFourStagesRipensHangsMaxHarvestsThenClearsAndDropsFruit) {
    LonePot p(4.9f); // truncated to 4-minute steps
    p.pot->MaxHarvests = 3;
    p.game.Step(1);
    p.game.With([&] { p.pot->PlantSeed(0); });
    EXPECT_EQ(p.Stage(), 1);
    EXPECT_TRUE(p.StageShown(1));
    EXPECT_EQ(p.pot->LastGrowthTime, "2026-06-01T09:00:00Z");
    auto leaf = p.game.With([] { return ItemsHandler::Instance()->FruitLeafColor[0]; });
    if (leaf) {
        EXPECT_EQ(p.pot->AllLeaves[0]->GetMaterial(), leaf);
    }

    // Looking at 15.9 and then at 16.1 minutes pins the ripening to a window of twelve seconds.
    p.Minutes(15.9);
    EXPECT_EQ(p.Stage(), 4);
    p.Minutes(0.2);
    EXPECT_EQ(p.Stage(), 5) << "ripe 16 minutes after planting";
    EXPECT_TRUE(p.StageShown(5));
    EXPECT_EQ(p.Hanging(), 0);
    p.Minutes(3.8);
    EXPECT_EQ(p.Hanging(), 0);
    p.Minutes(0.2);
    EXPECT_EQ(p.Hanging(), 1) << "first fruit 4 minutes after ripening";
    EXPECT_EQ(p.pot->LastGrowthTime, "2026-06-01T09:20:00Z");
    // Kept for the check after the clearing: the same object must then have no parent and a free
    // body, so it was dropped and not destroyed.
    GameObject* first = p.pot->GrownFruit.Get();
    ASSERT_NE(first, nullptr);
    // A hanging fruit must not fall, so its body stays kinematic until it is let go.
    EXPECT_TRUE(first->GetComponent<Rigidbody>()->IsKinematic());

    p.Minutes(8);
    EXPECT_EQ(p.Hanging(), 3);
    EXPECT_EQ(p.pot->TimesHarvested, 3);
    p.Minutes(4);
    EXPECT_EQ(p.Stage(), 0) << "cleared on the step after the last harvest";
    EXPECT_EQ(p.Hanging(), 0);
    EXPECT_TRUE(p.StageShown(0));
    EXPECT_EQ(first->transform().Parent(), nullptr);
    EXPECT_FALSE(first->GetComponent<Rigidbody>()->IsKinematic());
    p.Minutes(1.1);
    EXPECT_FALSE(p.pot->Growing()) << "the loop ends with the clearing";
}

TEST(PlantPot, RefusesPlantingIntoAGrowingPotAndUnknownFruit) {
    LonePot p(4);
    p.game.Step(1);
    p.game.With([&] {
        // The unknown fruit leaves the pot empty, so fruit 0 can still be planted; fruit 1 then
        // finds it taken and only gets a log line.
        p.pot->PlantSeed(ItemsHandler::kNoItem);
        EXPECT_EQ(p.Stage(), 0);
        p.pot->PlantSeed(0);
        p.pot->PlantSeed(1);
    });
    EXPECT_EQ(p.pot->FruitID, 0);
    EXPECT_EQ(p.Stage(), 1);
    EXPECT_TRUE(p.game->GetLog().Contains("not empty"));
}

// A pot as the plot load leaves it: fields in place before its first frame.
void Restore(LonePot& p, int stage, int progress, std::string last) {
    // Only fields are written here and nothing starts growing. The pot decides from them on its
    // first frame, so the game must not be stepped before this call.
    p.pot->FruitID.Set(0);
    p.pot->GrowingStage.Set(stage);
    p.pot->GrowthProgress = progress;
    p.pot->LastGrowthTime = std::move(last);
}

TEST(PlantPot, ThreeHoursOfflineReplayNineStepsTenPerSecondAndEndsEmpty) {
    LonePot p(20);
    p.pot->MaxHarvests = 2; // the catch-up hangs four whatever the pot says
    Restore(p, 1, 0, PlantPotScript::FormatTime(kT0));
    // 185 minutes hold nine 20-minute steps with 5 left over: four take stage 1 to 5, four hang
    // fruit and the ninth clears the pot.
    p.game->GetClock().SetFixed(kT0 + minutes{185});
    p.game.Step(1, 0.05f);
    EXPECT_TRUE(p.pot->CatchingUp());
    int hungMax = 0;
    double t0 = p.game->GetTime().time;
    // The limit of five seconds ends the loop if the catch-up never does. Fruit is counted after
    // each frame because none is left at the end, so the peak has to be seen on the way.
    while (p.pot->CatchingUp() && p.game->GetTime().time - t0 < 5) {
        p.game.Step(1, 0.05f);
        hungMax = std::max(hungMax, p.Hanging());
    }
    double took = p.game->GetTime().time - t0;
    EXPECT_NEAR(took, 0.9, 0.15) << "nine steps at ten per second";
    EXPECT_EQ(hungMax, 4);
    EXPECT_EQ(p.Stage(), 0);
    EXPECT_EQ(p.Hanging(), 0);
    EXPECT_EQ(p.pot->GrowthProgress, 5) << "the five minutes left over";
    EXPECT_FALSE(p.pot->Growing());
}

TEST(PlantPot, ClockMovedBackLowersProgressAndResetsTheTime) {
    LonePot p(20);
    // The stored time lies 90 minutes ahead of the pinned clock. The stage is kept, and resetting
    // the time to now lets later steps count forward again.
    Restore(p, 2, 12, PlantPotScript::FormatTime(kT0 + minutes{90}));
    p.game.Step(2);
    EXPECT_EQ(p.Stage(), 2);
    EXPECT_EQ(p.pot->GrowthProgress, 2);
    EXPECT_EQ(p.pot->LastGrowthTime, PlantPotScript::FormatTime(kT0));
    EXPECT_TRUE(p.pot->Growing());
    EXPECT_TRUE(p.StageShown(2));
}

TEST(PlantPot, SavedEmptyStartsNothing) {
    LonePot p(20);
    // Five hours would be fifteen steps of 20 minutes, but stage 0 has nothing to grow, so none is
    // replayed and the stored time stays.
    Restore(p, 0, 0, PlantPotScript::FormatTime(kT0 - hours{5}));
    p.game.Step(5);
    EXPECT_FALSE(p.pot->Growing());
    EXPECT_FALSE(p.pot->CatchingUp());
    EXPECT_EQ(p.pot->LastGrowthTime, PlantPotScript::FormatTime(kT0 - hours{5}));
}

TEST(PlantPot, GrowthTimeText) {
    struct Case {
        const char* text;
        std::optional<TimePoint> expect;
    };
    // ISO texts pass with or without the Z, and month-first texts with a 12-hour or 24-hour clock;
    // 12:05 AM is five past midnight. Dotted dates, 30 February, an offset of +02:00 and hour 13
    // with PM give no value.
    const Case cases[] = {
        {"2026-06-01T09:00:00Z", kT0},
        {"2026-06-01T09:00:00", kT0},
        {"6/1/2026 9:00:00 AM", kT0},
        {"6/1/2026 9:30:00 PM", kT0 + hours{12} + minutes{30}},
        {"12/31/2026 12:05:00 AM", sys_days{year{2026} / 12 / 31} + minutes{5}},
        {"6/1/2026 09:00:00", kT0},
        {"01.06.2026 09:00:00", std::nullopt},
        {"2026-02-30T09:00:00Z", std::nullopt},
        {"2026-06-01T09:00:00+02:00", std::nullopt},
        {"6/1/2026 13:00:00 PM", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlantPotScript::ParseTime(c.text), c.expect) << c.text;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so a field lost or swapped between writing
    // and reading would show.
    TimePoint odd = kT0 + seconds{3725};
    EXPECT_EQ(PlantPotScript::ParseTime(PlantPotScript::FormatTime(odd)), odd);
}

TEST(PlantPot, UnreadableTimeCountsFromNowInsteadOfFreezing) {
    LonePot p(20);
    // A dotted date cannot be parsed, so no elapsed time can be worked out. The pot keeps its
    // stage and takes the current time as its new start.
    Restore(p, 3, 4, "01.06.2026 09:00:00");
    p.game.Step(2);
    EXPECT_TRUE(p.game->GetLog().Contains("unreadable"));
    EXPECT_EQ(p.pot->LastGrowthTime, PlantPotScript::FormatTime(kT0));
    EXPECT_TRUE(p.pot->Growing());
    EXPECT_EQ(p.Stage(), 3);
}

TEST(PlantPot, ZeroStepLengthIsTreatedAsOneMinute) {
    // Half a minute truncates to 0 whole minutes, and a step of 0 would be due on every pass;
    // StepLength answers 1 instead.
    LonePot p(0.5f);
    p.game.Step(1);
    p.game.With([&] { p.pot->PlantSeed(0); });
    EXPECT_EQ(p.game.With([&] { return p.pot->StepLength(); }), 1);
    EXPECT_TRUE(p.game->GetLog().Contains("step length"));
    p.Minutes(0.9);
    EXPECT_EQ(p.Stage(), 1);
    p.Minutes(0.2);
    EXPECT_EQ(p.Stage(), 2) << "one step per minute, not one per pass";
    p.Minutes(1);
    EXPECT_EQ(p.Stage(), 3);
}

} // namespace
} // namespace bramble
