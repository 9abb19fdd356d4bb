/*
 * Runs the game on a temporary data folder with a pinned clock and checks the daily sale quest:
 * five sales, one claim a day, and a streak that raises the reward. The fixture's Play starts a
 * session, Sell and Claim drive it, and the checks read the screen's texts, the player's money and
 * the stored preferences. Sessions share state only through the folder, so calling Play again
 * stands for a restart. The last tests copy or block that folder to see what a kill would leave on
 * disk.
 */
#include "economy/DailyQuestScreen.h"
#include "economy/DailyQuestSystem.h"
#include "economy/SellPopupScript.h"
#include "economy/UtcDate.h"
#include "engine/storage/FileIO.h"
#include "support/GameScenario.h"
#include <fstream>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace std::chrono;
using TimePoint = UtcDate::TimePoint;

constexpr int kSunapple = 0; // worth 5

TimePoint At(int y, unsigned m, unsigned d, int h = 12, int mi = 0, int s = 0) {
    return TimePoint{sys_days{year{y} / month{m} / day{d}}} + hours{h} + minutes{mi} + seconds{s};
}

// One session of the game on the fixture's data folder, its clock pinned.
struct DailyQuest : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<test::GameDevice> game;

    // The old session is dropped before the new one opens, so two never hold the same folder. The
    // clock is pinned before Start, so the new session never sees another date. A failed ASSERT in
    // here leaves only Play; the test itself goes on.
    void Play(TimePoint t, const std::filesystem::path& folder = {}) {
        game.reset();
        game = std::make_unique<test::GameDevice>(folder.empty() ? dir.Path() : folder);
        (*game)->GetClock().SetFixed(t);
        game->Start();
        ASSERT_TRUE(game->UntilPlaying());
        game->Step(2);
        ASSERT_NE(Quest(), nullptr);
    }
    DailyQuestSystem* Quest() { return (*game)->GetInstance<DailyQuestSystem>(); }
    DailyQuestScreen& Screen() { return *game->Player()->GetComponent<DailyQuestScreen>(); }
    Preferences& Prefs() { return (*game)->Prefs(); }
    double Money() { return game->Player()->Money; }
    // Sells a sunapple at the sell panel, as a player does.
    void Sell(int times = 1) {
        // Each round picks up a fresh sunapple because a sale empties the hand. One sale pays 5,
        // so Sell(5) adds 25 to the money as well as five to the progress.
        game->With([&] {
            GameObject* panel = (*game)->CreateObject("TestSellPanel");
            auto* sell = panel->AddComponent<SellPopupScript>();
            for (int i = 0; i < times; ++i) {
                game->Player()->Hand()->PickUpItem(kSunapple, 0, std::nullopt, false);
                sell->SellItem();
            }
            (*game)->Destroy(panel);
        });
        game->Step(1);
    }
    // Calls ClaimReward directly, past the lock on the screen, so a claim made too early or twice
    // has to be refused by the quest itself.
    void Claim() {
        game->With([&] { Quest()->ClaimReward(); });
        game->Step(1);
    }
    bool ClaimShown() { return Screen().ClaimBox->ActiveSelf(); }
    bool LockShown() { return Screen().RewardLock->ActiveSelf(); }
    std::string Text(const Ref<Text>& t) { return t->text; }
};

TEST_F(DailyQuest, FiveSalesUnlockOneClaimThatPaysAndRaisesTheNextReward) {
    Play(At(2025, 3, 10));
    EXPECT_EQ(Text(Screen().ProgressText), "0/5");
    EXPECT_EQ(Text(Screen().StreakText), "0");
    EXPECT_EQ(Text(Screen().RewardText), "5");
    EXPECT_TRUE(Prefs().HasKey(DailyQuestSystem::kDateKey)) << "a first run records today";
    EXPECT_TRUE(LockShown());

    Sell(4);
    EXPECT_EQ(Text(Screen().ProgressText), "4/5");
    EXPECT_FLOAT_EQ(Screen().CountdownImage->fillAmount, 0.8f);
    EXPECT_TRUE(LockShown());
    double before = Money();
    Claim();
    EXPECT_EQ(Money(), before) << "four sales claim nothing";

    Sell(1);
    EXPECT_FALSE(LockShown());
    EXPECT_FLOAT_EQ(Screen().CountdownImage->fillAmount, 1.0f);
    Sell(1);
    EXPECT_EQ(Text(Screen().ProgressText), "6/5") << "progress counts past the target";
    EXPECT_EQ(Prefs().GetInt(DailyQuestSystem::kProgressKey), 6);

    before = Money();
    Claim();
    EXPECT_EQ(Money(), before + 5);
    EXPECT_EQ(Text(Screen().StreakText), "1");
    // The reward is 5 plus 2 for each day of streak: the claim paid 5 at streak 0, and streak 1
    // now offers 5 + 2 = 7.
    EXPECT_EQ(Text(Screen().RewardText), "7");
    EXPECT_FALSE(ClaimShown());
    EXPECT_EQ(Prefs().GetInt(DailyQuestSystem::kClaimedKey), 1);
    Claim();
    EXPECT_EQ(Money(), before + 5) << "one claim a day";
}

TEST_F(DailyQuest, TheStreakGrowsDayByDayAndAMissedDayResetsIt) {
    Play(At(2025, 3, 10));
    Sell(5);
    Claim();

    // Same day again: nothing changes and nothing is written.
    game.reset();
    // Read after the session is closed, so anything it writes on closing is already in the text
    // compared below.
    auto fileBefore = FileIO::ReadAll(dir.Path() / "prefs.json");
    Play(At(2025, 3, 10, 20));
    EXPECT_FALSE(ClaimShown());
    EXPECT_EQ(Text(Screen().ProgressText), "5/5");
    EXPECT_EQ(FileIO::ReadAll(dir.Path() / "prefs.json"), fileBefore);

    // The next day: streak kept, progress and claim start again.
    Play(At(2025, 3, 11, 8));
    EXPECT_EQ(Text(Screen().StreakText), "1");
    EXPECT_EQ(Text(Screen().ProgressText), "0/5");
    EXPECT_FALSE(Prefs().HasKey(DailyQuestSystem::kClaimedKey));
    EXPECT_TRUE(ClaimShown());
    EXPECT_TRUE(LockShown());
    double before = Money();
    Sell(5);
    Claim();
    // Five sunapples bring 5 * 5 = 25 and the claim at streak 1 pays 7, so 32 in all.
    EXPECT_EQ(Money(), before + 5 * 5 + 7);
    EXPECT_EQ(Text(Screen().StreakText), "2");
    EXPECT_EQ(Text(Screen().RewardText), "9");

    // The 12th skipped: on the 13th the streak is gone.
    Play(At(2025, 3, 13, 8));
    EXPECT_EQ(Text(Screen().StreakText), "0");
    EXPECT_EQ(Text(Screen().RewardText), "5");
    EXPECT_EQ(Prefs().GetInt(DailyQuestSystem::kStreakKey), 0);
}

TEST_F(DailyQuest, TheRewardStopsAtOneHundred) {
    struct Case {
        int streak;
        std::string reward;
        bool max;
    };
    // Streak 47 gives 5 + 2 * 47 = 99, and 48 would give 101, which is cut to 100. Streak 500
    // shows that the cap holds far past that point.
    for (const Case& c : {Case{0, "5", false}, Case{47, "99", false}, Case{48, "100", true}, Case{500, "100", true}}) {
        {
            test::GameDevice seed(dir.Path());
            seed->Prefs().SetInt(DailyQuestSystem::kStreakKey, c.streak);
            // Dated the same day as the session below, because an older date could count as a
            // missed day and reset the seeded streak.
            seed->Prefs().SetString(DailyQuestSystem::kDateKey, "2025-03-10 09:00:00");
            ASSERT_TRUE(seed->Prefs().Flush());
        }
        Play(At(2025, 3, 10));
        EXPECT_EQ(Text(Screen().RewardText), c.reward) << c.streak;
        EXPECT_EQ(Text(Screen().IncreaseNotifyText) == "Max reached!", c.max) << c.streak;
        game.reset();
    }
}

TEST_F(DailyQuest, MidnightWhileRunningStartsTheNewDay) {
    Play(At(2025, 3, 10, 23, 59, 0));
    Sell(5);
    Claim();
    ASSERT_FALSE(ClaimShown());
    // From 23:59:00 there are 60 seconds to midnight. Advancing 50 leaves 10, and 15 more end at
    // 00:00:05, so the new countdown is 24 hours less 5 seconds.
    EXPECT_EQ(Text(Screen().TimerText), "1 min, 0 sec");
    (*game)->GetClock().Advance(seconds{50});
    game->Step(1);
    EXPECT_EQ(Text(Screen().TimerText), "10 sec");

    (*game)->GetClock().Advance(seconds{15});
    game->Step(1);
    EXPECT_EQ(Text(Screen().TimerText), "23 hr, 59 min, 55 sec");
    EXPECT_EQ(Text(Screen().ProgressText), "0/5");
    EXPECT_TRUE(ClaimShown()) << "the claim box comes back for the new day";
    EXPECT_TRUE(LockShown()) << "and the lock over it";
    EXPECT_FALSE(Prefs().HasKey(DailyQuestSystem::kClaimedKey));
    EXPECT_EQ(Text(Screen().StreakText), "1");
    double before = Money();
    Sell(5);
    Claim();
    EXPECT_EQ(Money(), before + 25 + 7);
}

TEST_F(DailyQuest, CountdownText) {
    EXPECT_EQ(DailyQuestSystem::CountdownText(seconds{3725}), "1 hr, 2 min, 5 sec");
    EXPECT_EQ(DailyQuestSystem::CountdownText(hours{24}), "24 hr, 0 min, 0 sec");
    EXPECT_EQ(DailyQuestSystem::CountdownText(seconds{125}), "2 min, 5 sec");
    // Parts of a second are cut off, not rounded; 59.9 seconds would otherwise read as a minute.
    EXPECT_EQ(DailyQuestSystem::CountdownText(milliseconds{59900}), "59 sec");
}

// A kill right after the claim: what the disk holds has both the money and the flag.
TEST_F(DailyQuest, AClaimReachesTheDiskWithItsMoneyInOneWrite) {
    Play(At(2025, 3, 10));
    Sell(5);
    Claim();
    double paid = Money();
    test::TempDir killed;
    // Copied while the session still runs, so the copy holds only what was written by then and
    // nothing from an orderly shutdown.
    std::filesystem::copy(dir.Path(), killed.Path(), std::filesystem::copy_options::recursive |
                                                         std::filesystem::copy_options::overwrite_existing);
    Play(At(2025, 3, 10, 13), killed.Path());
    EXPECT_EQ(Money(), paid);
    EXPECT_FALSE(ClaimShown());
    Claim();
    EXPECT_EQ(Money(), paid) << "no second payment after the restart";
}

// The claim's write fails and the game is killed: neither the money nor the flag is on disk, so
// the reward is still there to claim, once.
TEST_F(DailyQuest, AFailedClaimWriteLosesNothingAndPaysOnce) {
    Play(At(2025, 3, 10));
    Sell(5);
    test::TempDir disk;
    // Removed so that the rename below moves the data folder onto a free name.
    std::filesystem::remove_all(disk.Path());
    // The folder becomes a plain file: every write into it fails, whatever is made again.
    std::filesystem::rename(dir.Path(), disk.Path());
    { std::ofstream(dir.Path()) << "in the way"; }
    Claim();
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path())) << "the write did fail";
    EXPECT_TRUE((*game)->GetLog().Contains("cannot save preferences"));
    // In memory the claim went through even though its write failed, so the running session shows
    // it as done.
    EXPECT_FALSE(ClaimShown());
    game->With([&] { EXPECT_TRUE(Prefs().HasKey(DailyQuestSystem::kClaimedKey)); });

    // Play closes the old session while its path is still blocked, then opens the moved folder,
    // which holds the five sales but no claim.
    Play(At(2025, 3, 10, 13), disk.Path());
    double onDisk = Money();
    EXPECT_FALSE(Prefs().HasKey(DailyQuestSystem::kClaimedKey));
    EXPECT_TRUE(ClaimShown());
    EXPECT_FALSE(LockShown()) << "the five sales were saved as they happened";
    Claim();
    EXPECT_EQ(Money(), onDisk + 5);
    Claim();
    EXPECT_EQ(Money(), onDisk + 5);
}

} // namespace
} // namespace bramble
