/*
 * Follows whole sessions from loading through play and autosave to closing, and checks what is
 * left on disk. Frames are stepped by hand and timed by game time, so the checks can sit close to
 * either side of an event. Where a session has to end, the device lives in an inner scope whose
 * closing brace shuts the game down, and a reader or a second session then looks at the same
 * folder. Closing during a load must leave both the plot file and the stored money as they were.
 */
#include "engine/storage/FileIO.h"
#include "farming/ItemScript.h"
#include "persistence/PlotReader.h"
#include "player/PlayerHand.h"
#include "support/GameScenario.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// The label keeps its text while hidden, so the text alone does not prove that the player sees it.
struct Notice {
    bool shown;
    std::string text;
};

// Takes a snapshot, so it has to be called again after each step. A missing label reads as hidden
// with no text.
Notice NoticeOf(test::GameDevice& game) {
    Text* t = game.Player()->AutoSaveText.Get();
    return {t && t->Enabled(), t ? t->text : ""};
}

TEST(GameStart, LoadingEndsOneFrameAfterCompletionAndShowsThePlayingScreen) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    game.Step();
    PlayerHandler* player = game.Player();
    ASSERT_NE(player, nullptr);
    GameStartScript* start = game.Game();
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(NoticeOf(game).shown);
    EXPECT_TRUE(start->PlotLoadCamera->ActiveSelf()) << "the loading camera looks at the plot while it loads";
    EXPECT_TRUE(player->GameLoadingText->Enabled());
    EXPECT_FALSE(player->SettingsButton->ActiveSelf());

    // A first start finishes one second after the load began, and the playing state comes a frame later.
    game.Run(0.9, 1.0f / 60.0f);
    EXPECT_FALSE(start->GameDoneLoading);
    bool sawCompleteWhileLoading = false;
    // Looks before each step, because the load must be seen complete in a frame where
    // GameDoneLoading is still false. The limit of 3 seconds ends the loop if loading never
    // finishes.
    while (!start->GameDoneLoading && game->GetTime().time < 3) {
        if (game.Plot()->LoadComplete()) sawCompleteWhileLoading = true;
        game.Step();
    }
    EXPECT_TRUE(sawCompleteWhileLoading) << "the playing state starts the frame after the load completes";
    EXPECT_TRUE(start->GameDoneLoading);
    EXPECT_FALSE(start->PlotLoadCamera->ActiveSelf());
    EXPECT_FALSE(player->GameLoadingText->Enabled());
    EXPECT_TRUE(player->SettingsButton->ActiveSelf());
}

TEST(GameStart, TheAutosaveNoticeCyclesEveryTwoMinutesOfGameTime) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    // The origin for all later times. The notice comes at 120 seconds, the save at 121.5 and the
    // notice goes at 123; the checks fall at 119.75, 120.25, 121.75 and 123.25, a quarter of a
    // second to one side of each.
    const double playing = game->GetTime().time;
    // The first start writes nothing until the first autosave.
    EXPECT_FALSE(fs::exists(game.SaveFile()));

    game.Run(119.75);
    EXPECT_FALSE(NoticeOf(game).shown) << "no notice during the first 120 seconds";
    EXPECT_FALSE(fs::exists(game.SaveFile()));

    game.Run(0.5);
    Notice n = NoticeOf(game);
    EXPECT_TRUE(n.shown);
    EXPECT_EQ(n.text, "Autosaving...");
    EXPECT_FALSE(fs::exists(game.SaveFile())) << "the save comes 1.5 seconds into the notice";

    game.Run(1.5);
    n = NoticeOf(game);
    EXPECT_TRUE(n.shown);
    EXPECT_EQ(n.text, "Autosave Complete!");
    ASSERT_TRUE(fs::exists(game.SaveFile()));
    PlotReader reader;
    // Nothing was placed on the plot, so the file exists but reads back as Empty.
    EXPECT_EQ(reader.ReadFile(game.SaveFile()).status, PlotReadStatus::Empty);
    // Money is kept in the preferences as text, and with nothing earned it is still the starting
    // amount.
    EXPECT_EQ(game->Prefs().GetString("Money"), "20");

    game.Run(1.5);
    EXPECT_FALSE(NoticeOf(game).shown);

    // Time stopped by a menu holds the next cycle back by as long as it stands still.
    game->GetTime().timeScale = 0;
    // These steps would make 50 seconds at normal speed, but at scale 0 none of it counts towards
    // the next cycle.
    for (int i = 0; i < 200; ++i)
        game.Step(1, 0.25f);
    game->GetTime().timeScale = 1;
    // The first cycle is 120 seconds of waiting and 3 of notice, and the next wait counts from its
    // end: 243 seconds after play began.
    const double secondCycle = playing + 123.0 + 120.0;
    // Runs to a quarter of a second before the notice is due, so that the half second after it
    // crosses the moment.
    game.Run(secondCycle - game->GetTime().time - 0.25);
    EXPECT_FALSE(NoticeOf(game).shown);
    game.Run(0.5);
    EXPECT_EQ(NoticeOf(game).text, "Autosaving...");
    EXPECT_TRUE(NoticeOf(game).shown);
}

TEST(GameStart, ClosingTheGameSavesWithoutWaitingForTheAutosave) {
    test::TempDir dir;
    {
        test::GameDevice game(dir.Path());
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        game.With([&] {
            game.Player()->EarnMoney(7);
            // The fraction has to survive the save: 20 at the start plus 7 plus 0.5 must show as
            // 27.5 in the next session.
            game.Player()->EarnMoney(0.5);
            game->Instantiate("WoodCrate", {18, 0.2f, 3}, Quaternion::Identity());
        });
        game.Step(2);
        // The window closes (or SIGTERM, or the end of --frames): the app shuts the device down.
    }
    PlotReader reader;
    PlotReadResult saved = reader.ReadFile(dir.Path() / "Bramblecrest_Slot1.json");
    ASSERT_EQ(saved.status, PlotReadStatus::Ok);
    // Asserted because the next line reads the first entry.
    ASSERT_EQ(saved.plot.savedObjects.size(), 1u);
    EXPECT_EQ(saved.plot.savedObjects[0].prefabName, "WoodCrate");

    // A second session on the same folder shows that the money and the crate both come back, not
    // just that a file was written.
    test::GameDevice again(dir.Path());
    again.Start();
    ASSERT_TRUE(again.UntilPlaying());
    EXPECT_EQ(again.Player()->MoneyDisplay->text, "27.5");
    EXPECT_EQ(again.Plot()->instantiatedObjects.size(), 1u);
}

TEST(GameStart, ClosingWhileThePlotStillLoadsLeavesTheFileAlone) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "Bramblecrest_Slot1.json";
    {
        test::GameDevice game(dir.Path());
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        // Forty crates are more than the 30 records put back in one frame, so the later session
        // can be closed between two frames of the rebuild.
        game.With([&] {
            for (int i = 0; i < 40; ++i)
                game->Instantiate("WoodCrate", {8.0f + 0.5f * float(i), 0.2f, -6}, Quaternion::Identity());
        });
        game.Step(2);
    }
    // The bytes left by the first session are the yardstick; comparing whole contents also catches
    // a rewrite that would still load.
    std::optional<std::string> before = FileIO::ReadAll(file);
    ASSERT_TRUE(before);
    std::string prefsBefore = *FileIO::ReadAll(dir.Path() / "prefs.json");
    {
        test::GameDevice game(dir.Path());
        game.Start();
        game.Plot()->rebuildBudgetMs = 0; // the count alone, however busy the machine
        game.Step(); // the file is read in the background
        // Waits for the background read, so the next frame is sure to begin the rebuild however
        // slow the disk is.
        game.Plot()->FinishReading();
        game.Step(); // the first 30 of 40 records are back, the rest come next frame
        ASSERT_NE(game.Plot()->Rebuilder(), nullptr);
        // Proves that the session closes halfway through; if all 40 were back, the checks below
        // would not test an interrupted load.
        ASSERT_EQ(game.Plot()->Rebuilder()->Handled(), 30u);
    }
    EXPECT_EQ(*FileIO::ReadAll(file), *before) << "a half-rebuilt plot must not replace the saved one";
    EXPECT_EQ(*FileIO::ReadAll(dir.Path() / "prefs.json"), prefsBefore);
    {
        test::GameDevice game(dir.Path());
        game.Start(); // closed before the first frame read the money
    }
    EXPECT_EQ(*FileIO::ReadAll(dir.Path() / "prefs.json"), prefsBefore)
        << "the unread money must not become 0";
}

// The loading screen sends the player to the spawn point as drowning does: whatever it holds is
// dropped where it stood, not carried along in an emptied hand.
TEST(GameStart, TheLoadingScreenDropsTheHeldItemWhenItPutsThePlayerAtTheSpawnPoint) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    // Done before Start, so that the loading screen is already there when the game scene comes up.
    game.With([&] {
        // Shown from the menu, the loading screen is carried into the game.
        GameObject* carried = game->CreateObject("LoadingScreen");
        auto* screen = carried->AddComponent<LoadingScreenScript>();
        screen->AllObjects.emplace_back(game->CreateObject("LoadingText", &carried->transform()));
    });
    game.Start();
    game.Step();
    PlayerHandler* player = game.Player();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(game.With([] { return LoadingScreenScript::Instance(); }));
    Vector3 away{6, 0.5f, 5};
    game.With([&] {
        player->Hand()->PickUpItem(12, 0, std::nullopt, false);
        player->transform().SetPosition(away);
    });
    ASSERT_EQ(player->Hand()->EquippedItem, 12);
    // Items may already lie about, so the drop is recognised as one more than this count.
    size_t lying = game->FindObjectsOfType<ItemScript>().size();
    ASSERT_TRUE(game.UntilPlaying());
    // At most 600 frames, so a screen that never goes away fails the assertion below instead of
    // looping forever.
    for (int i = 0; i < 600 && game.With([] { return LoadingScreenScript::Instance(); }); ++i)
        game.Step();
    ASSERT_FALSE(game.With([] { return LoadingScreenScript::Instance(); })) << "the loading screen never ended";
    EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
    auto items = game->FindObjectsOfType<ItemScript>();
    ASSERT_EQ(items.size(), lying + 1) << "the held fruit was dropped into the world";
    bool whereItStood = false;
    // Three units leave room for the item to fall or roll. A drop made after the move would lie at
    // the spawn point instead.
    for (ItemScript* item : items)
        whereItStood = whereItStood || Vector3::Distance(item->transform().Position(), away) < 3;
    EXPECT_TRUE(whereItStood) << "dropped before the player was moved";
    Vector3 spawn = game.Fetcher()->PlayerSpawnpoint->transform().Position();
    Vector3 at = player->transform().Position();
    // Only the ground position is compared; the height is left out because the player may still be
    // settling.
    EXPECT_NEAR(at.x, spawn.x, 0.5f);
    EXPECT_NEAR(at.z, spawn.z, 0.5f);
}

} // namespace
} // namespace bramble
