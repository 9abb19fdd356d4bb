/*
 * Checks the player of a single-player game: its money and the stored text it is read from,
 * leaving with a save, the button for unpacking on the plot, and how the player is set up at its
 * spawn point. Each of these tests starts a GameDevice on a fresh temporary folder, so no save or
 * Prefs carry over from one to the next. A last test compares the field lists of four types with
 * their declarations.
 */
#include "engine/physics/CharacterController.h"
#include "persistence/FieldOrder.h"
#include "player/MenuScreen.h"
#include "support/GameScenario.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

TEST(PlayerCore, FirstStartShowsTwentyAndEarningHalfThreeTimesShowsTwentyOneAndAHalf) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    PlayerHandler* player = game.Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->MoneyDisplay->text, "20");
    EXPECT_EQ(game->GetTime().targetFrameRate, 60);

    game.With([&] {
        // Halves are exact in binary, so 20 + 3 × 0.5 is exactly 21.5 with no rounding to allow
        // for.
        for (int i = 0; i < 3; ++i)
            player->EarnMoney(0.5);
    });
    EXPECT_DOUBLE_EQ(player->Money, 21.5);
    EXPECT_EQ(player->MoneyDisplay->text, "21.5");
    EXPECT_TRUE(player->soundhandler->SellAudioSource->IsPlaying());
    // Has to be checked before LoseMoney below, which starts this very sound.
    EXPECT_FALSE(player->soundhandler->PurchaseAudioSource->IsPlaying());

    // 21.5 - 30 = -8.5: the balance may go below zero, so a caller that must not overspend has to
    // compare first.
    game.With([&] { player->LoseMoney(30); });
    EXPECT_EQ(player->MoneyDisplay->text, "-8.5") << "spending has no check of its own";
    EXPECT_TRUE(player->soundhandler->PurchaseAudioSource->IsPlaying());
}

TEST(PlayerCore, StoredMoneyTextIsReadInEitherFormAndBadTextKeepsTwenty) {
    struct Case {
        std::string stored;
        std::string shown;
        bool complaint;
    };
    // A comma counts as a decimal point and an exponent is accepted, so 1e3 becomes 1000. The last
    // three texts fall back to 20 and leave a complaint in the log. NaN is among them although
    // common number parsers accept it.
    const Case cases[] = {{"21.5", "21.5", false}, {"21,5", "21.5", false}, {"1e3", "1000", false},
                          {"lots", "20", true},    {"", "20", true},        {"NaN", "20", true}};
    for (const Case& c : cases) {
        test::TempDir dir;
        {
            // The seeding device lives in a block of its own, so it has flushed its Prefs and is
            // gone before the game opens the same folder.
            Device seed(test::QuietOptions(dir.Path()));
            seed.Prefs().SetString("Money", c.stored);
            ASSERT_TRUE(seed.Prefs().Flush());
        }
        test::GameDevice game(dir.Path());
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        EXPECT_EQ(game.Player()->MoneyDisplay->text, c.shown) << "stored \"" << c.stored << "\"";
        EXPECT_EQ(game->GetLog().Contains("is not a number"), c.complaint) << c.stored;
    }
}

TEST(PlayerCore, SaveAndExitPressedTwiceSavesOnce) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    PlayerHandler* player = game.Player();
    GameObject* pause = nullptr;
    game.With([&] {
        pause = game->CreateObject("PauseMenu");
        player->GetComponent<MenuScreen>()->PauseMenu = pause;
        // Stops time as a pause would, so the scale of 1 found below must have been restored by
        // SaveAndExit.
        game->GetTime().timeScale = 0;
        player->EarnMoney(5);
        player->SaveAndExit();
    });
    // No frame has run since the press: closing the menu, restoring time and saving all happen
    // inside the call. The change of scene is different and is looked for after a step.
    EXPECT_FALSE(pause->ActiveSelf());
    EXPECT_EQ(game->GetTime().timeScale, 1.0f);
    EXPECT_EQ(game->Prefs().GetString("Money"), "25");
    ASSERT_TRUE(fs::exists(game.SaveFile()));
    // With the file removed and another 5 earned, a second save would show twice: the file would
    // be back and the Prefs would hold 30 instead of 25.
    fs::remove(game.SaveFile());
    game.With([&] {
        player->EarnMoney(5);
        player->SaveAndExit();
    });
    EXPECT_EQ(game->Prefs().GetString("Money"), "25");
    EXPECT_FALSE(fs::exists(game.SaveFile())) << "the second press wrote again";
    game.Step();
    EXPECT_EQ(game->ActiveScene(), "MainMenu");
}

TEST(PlayerCore, WalkingOntoThePlotWithABoxedStructureShowsTheOpenButton) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    PlayerHandler* player = game.Player();
    GameObject* open = game.With([&] {
        // Created inactive and handed to the player's hand, so the test sees just what the game
        // does to it.
        GameObject* g = game->CreateObject("OpenButton");
        g->SetActive(false);
        player->Hand()->OpenButton = g;
        return g;
    });
    player->Hand()->EquippedItem = PlayerHandler::kBoxedStructure;
    player->transform().SetPosition({18, 0.2f, 0});
    game.Step(3);
    EXPECT_TRUE(player->inBuildZone);
    EXPECT_TRUE(open->ActiveSelf());

    // Leaving the plot with the box still in hand must hide the button again, so both conditions
    // are followed and not just the moment of entering.
    player->transform().SetPosition({-20, 0.2f, 0});
    game.Step(3);
    EXPECT_FALSE(player->inBuildZone);
    EXPECT_FALSE(open->ActiveSelf());

    player->Hand()->EquippedItem = PlayerHandler::kEmptyHand;
    player->transform().SetPosition({18, 0.2f, 0});
    game.Step(3);
    EXPECT_TRUE(player->inBuildZone);
    EXPECT_FALSE(open->ActiveSelf()) << "an empty hand has nothing to open";
}

TEST(PlayerCore, SinglePlayerRunsWithoutNetworkPartsAtTheSpawnPoint) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    // One step instead of UntilPlaying, because the height check below allows for a single frame
    // of falling.
    game.Step();
    PlayerHandler* player = game.Player();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(game.Fetcher()->IsMultiplayer);
    EXPECT_EQ(player->GetComponent<NetworkObject>(), nullptr);
    EXPECT_EQ(player->characterController.Get(), player->GetComponent<CharacterController>());
    EXPECT_EQ(game.Fetcher()->currentplayer.Get(), &player->gameObject());
    Vector3 spawn = game.Fetcher()->PlayerSpawnpoint->transform().Position();
    Vector3 at = player->transform().Position();
    // x and z must match the spawn point, while the height comes from kSpawnHeight and not from
    // the spawn point's own y.
    EXPECT_FLOAT_EQ(at.x, spawn.x);
    EXPECT_FLOAT_EQ(at.z, spawn.z);
    // The player's own frame tick has let it fall for one frame already.
    EXPECT_NEAR(at.y, FetchCorrectPlayer::kSpawnHeight, 0.05f);
    EXPECT_EQ(game->FindObjectOfType<NetworkManager>(true), nullptr)
        << "a single player has no connection manager";
}

// A field that is added or moved in one of these four types needs the same place in that type's
// field list, or this test fails.
TEST(PlayerCore, FieldListsFollowDeclarationOrder) {
    ExpectFieldsInDeclarationOrder<PlayerHandler>();
    ExpectFieldsInDeclarationOrder<FetchCorrectPlayer>();
    ExpectFieldsInDeclarationOrder<PlotSaveSystem>();
    ExpectFieldsInDeclarationOrder<GameStartScript>();
}

} // namespace
} // namespace bramble
