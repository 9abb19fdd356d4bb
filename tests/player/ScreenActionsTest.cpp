/*
 * Presses the actions of the player's screen, either directly on PlayerHandler or through a
 * button's HandleClick, and checks the panels, the time scale, the clipboard and the operations
 * reached in other systems. A table from Rows is run by RunRows twice, in a single-player game and
 * on the host of a HostedGame, with an Owners object recording the calls that leave the player.
 * The other tests follow longer paths: the join code from popup to pause menu, and the pause
 * menu's way to the zones and the upcoming events.
 */
#include "engine/platform/PlatformModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "events/UpcomingEventsPanel.h"
#include "player/AbilityScreen.h"
#include "player/ChatScreen.h"
#include "player/DailyShopScreen.h"
#include "player/JoinCodeScreen.h"
#include "player/MenuScreen.h"
#include "player/ScreenActionTargets.h"
#include "support/GameScenario.h"
#include <functional>
#include <string>
#include <vector>

namespace bramble {
namespace {

// Stands in for the selection, build mode, daily quest and daily shop until they land; records
// which of their operations a button reached.
struct Owners : StructureSelectionActions, BuildModeActions, DailyQuestActions, DailyShopActions {
    // Names in the order of the calls. RunRows compares the whole list, so a second or an
    // unexpected operation fails a row just as a missing one does.
    std::vector<std::string> calls;
    void Delete() override { calls.push_back("Delete"); }
    void DeleteServerRpc() override { calls.push_back("DeleteServerRpc"); }
    void Paint() override { calls.push_back("Paint"); }
    void PaintServerRpc() override { calls.push_back("PaintServerRpc"); }
    void Deselect() override { calls.push_back("Deselect"); }
    void DeselectServerRpc() override { calls.push_back("DeselectServerRpc"); }
    void Move() override { calls.push_back("Move"); }
    void ConfirmDelete() override { calls.push_back("ConfirmDelete"); }
    void NormalStructureInfo() override { calls.push_back("NormalStructureInfo"); }
    // Returns the same object, so calls made through build mode's selection end up in the same
    // list as the others.
    StructureSelectionActions* Selection() override { return this; }
    void ClaimReward() override { calls.push_back("ClaimReward"); }
    void OnPlayerCheckShop() override { calls.push_back("OnPlayerCheckShop"); }

    // Registers this object under three interfaces. The selection has no instance of its own and
    // is reached through BuildModeActions::Selection. The device keeps plain pointers to this
    // object, so they have to be cleared before it goes out of scope.
    void Publish(Device& d) {
        d.SetInstance<BuildModeActions>(this);
        d.SetInstance<DailyQuestActions>(this);
        d.SetInstance<DailyShopActions>(this);
    }
};

// A missing object counts as inactive. A check that expects false therefore also passes when the
// panel does not exist, so a row that needs the panel to be there has to assert that separately.
bool Active(const Ref<GameObject>& g) {
    return g && g->ActiveSelf();
}

// One button and what it must do. Both functions may be left empty and are then skipped, as in the
// rows that give just four values.
struct Row {
    const char* action;
    // A pointer to a member function, so that one loop can press every button with
    // (player->*row.press)().
    void (PlayerHandler::*press)();
    // The owner operation reached, alone and in a network game; empty for a panel of the player's.
    std::string single, network;
    // Checked after the press (panels, time scale).
    std::function<void(test::GameDevice&, PlayerHandler&)> before, after;
};

std::vector<Row> Rows() {
    // These helpers look the component up when a row runs, since each run has a different player.
    // The rows capture them by value because the returned functions outlive this call, and a
    // captured reference would dangle.
    auto menus = [](PlayerHandler& p) { return p.GetComponent<MenuScreen>(); };
    auto chat = [](PlayerHandler& p) { return p.GetComponent<ChatScreen>(); };
    auto shop = [](PlayerHandler& p) { return p.GetComponent<DailyShopScreen>(); };
    return {
        {"Pause", &PlayerHandler::Pause, "", "",
         [](test::GameDevice& g, PlayerHandler&) { g->GetTime().timeScale = 0.5f; },
         [menus](test::GameDevice& g, PlayerHandler& p) {
             EXPECT_TRUE(Active(menus(p)->PauseMenu));
             // The 0.5 set beforehand is neither the normal 1 nor a stopped 0, so a Pause that
             // wrote either of them would be noticed.
             EXPECT_EQ(g->GetTime().timeScale, 0.5f) << "pausing leaves the time scale alone";
         }},
        {"Unpause", &PlayerHandler::Unpause, "", "",
         [menus](test::GameDevice& g, PlayerHandler& p) {
             // Opens the menu and stops time first, as otherwise a closed menu and a scale of 1
             // would be there without Unpause doing anything.
             p.Pause();
             g->GetTime().timeScale = 0;
         },
         [menus](test::GameDevice& g, PlayerHandler& p) {
             EXPECT_FALSE(Active(menus(p)->PauseMenu));
             EXPECT_EQ(g->GetTime().timeScale, 1.0f);
         }},
        {"OpenDailyShop", &PlayerHandler::OpenDailyShop, "OnPlayerCheckShop", "OnPlayerCheckShop", nullptr,
         [shop](test::GameDevice&, PlayerHandler& p) { EXPECT_TRUE(Active(shop(p)->DailyShop)); }},
        {"CloseDailyShop", &PlayerHandler::CloseDailyShop, "", "",
         [](test::GameDevice& g, PlayerHandler& p) {
             // This reaches OnPlayerCheckShop, but RunRows clears the recorded calls after the
             // preparation, so the row can still expect none from the closing itself.
             p.OpenDailyShop();
             g->GetTime().timeScale = 0;
         },
         [shop](test::GameDevice& g, PlayerHandler& p) {
             EXPECT_FALSE(Active(shop(p)->DailyShop));
             EXPECT_EQ(g->GetTime().timeScale, 1.0f);
         }},
        {"CloseZonesMenu", &PlayerHandler::CloseZonesMenu, "", "",
         [menus](test::GameDevice&, PlayerHandler& p) { menus(p)->ZonesMenu->SetActive(true); },
         [menus](test::GameDevice&, PlayerHandler& p) { EXPECT_FALSE(Active(menus(p)->ZonesMenu)); }},
        {"OpenChat", &PlayerHandler::OpenChat, "", "",
         [chat](test::GameDevice&, PlayerHandler& p) {
             // The ChatScreen component is present in both kinds of game, but its objects may be
             // missing, hence the test before use. Switching the logo on gives OpenChat something
             // to clear.
             if (chat(p)->ChatNotificationLogo) chat(p)->ChatNotificationLogo->SetActive(true);
         },
         [chat](test::GameDevice& g, PlayerHandler& p) {
             if (!g.Fetcher()->IsMultiplayer) return; // the single player carries no chat
             EXPECT_TRUE(Active(chat(p)->ChatMenu));
             EXPECT_FALSE(Active(chat(p)->ChatNotificationLogo));
         }},
        {"CloseChat", &PlayerHandler::CloseChat, "", "",
         [](test::GameDevice&, PlayerHandler& p) { p.OpenChat(); },
         [chat](test::GameDevice& g, PlayerHandler& p) {
             if (!g.Fetcher()->IsMultiplayer) return;
             // Needed because Active is false for a missing menu too, which would let the next
             // check pass without any chat.
             ASSERT_TRUE(chat(p)->ChatMenu);
             EXPECT_FALSE(Active(chat(p)->ChatMenu));
         }},
        {"ConfirmDeleteTile", &PlayerHandler::ConfirmDeleteTile, "Delete", "DeleteServerRpc"},
        {"ConfirmPaint", &PlayerHandler::ConfirmPaint, "Paint", "PaintServerRpc"},
        {"Deselect", &PlayerHandler::Deselect, "Deselect", "DeselectServerRpc"},
        {"MoveTile", &PlayerHandler::MoveTile, "Move", "Move"},
        {"DeleteTile", &PlayerHandler::DeleteTile, "ConfirmDelete", "ConfirmDelete"},
        {"NormalTileInfo", &PlayerHandler::NormalTileInfo, "NormalStructureInfo", "NormalStructureInfo"},
        {"ClaimDailyQuestReward", &PlayerHandler::ClaimDailyQuestReward, "ClaimReward", "ClaimReward"},
        {"SplashPaint", &PlayerHandler::SplashPaint, "", "",
         [](test::GameDevice&, PlayerHandler& p) {
             auto* abilities = p.GetComponent<AbilityScreen>();
             ASSERT_TRUE(abilities && abilities->PaintSplashAudio);
             // Silences the sound first, so that finding it playing afterwards must be the work of
             // SplashPaint.
             abilities->PaintSplashAudio->Stop();
         },
         [](test::GameDevice&, PlayerHandler& p) {
             EXPECT_TRUE(p.GetComponent<AbilityScreen>()->PaintSplashAudio->IsPlaying());
         }},
    };
}

// A host and one visitor in the game, both players spawned and done loading.
struct HostedGame {
    // The order of the members matters: the network game needs the folder, and the two references
    // are filled by calls on net. Destruction runs the other way round, so the devices go before
    // their folder.
    test::TempDir dir;
    test::NetworkGame net{dir.Path()};
    test::GameDevice& host = net.AddHost();
    test::GameDevice& visitor = net.AddVisitor("visitor");

    // Steps between starting, spawning and loading give both devices frames to exchange what each
    // stage sends. Returns false if there are not two players or if either game fails to finish
    // loading, so callers must assert the result.
    bool Start() {
        net.StepAll(3);
        net.StartGame();
        net.StepAll(3);
        if (net.SpawnPlayers() != 2) return false;
        net.StepAll(3);
        bool playing = host.UntilPlaying() && visitor.UntilPlaying();
        net.StepAll(3);
        return playing;
    }
};

void RunRows(test::GameDevice& game, bool network) {
    Owners owners;
    // The recorder has to be registered before the first press, as the buttons look for their
    // owners on the device.
    game.With([&] { owners.Publish(game.device()); });
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.action) + (network ? " on the host" : " alone"));
        PlayerHandler* player = game.Player();
        ASSERT_NE(player, nullptr);
        game.With([&] {
            if (row.before) row.before(game, *player);
            // Drops whatever the preparation called, so the list holds the operations of the press
            // alone.
            owners.calls.clear();
            (player->*row.press)();
        });
        // One frame passes before the checks, which leaves room for work that a press puts off to
        // the next frame.
        game.Step(1);
        // The two names differ for deleting, painting and deselecting: alone the operation is
        // called directly, in a network game its ServerRpc form is. Moving, for one, uses the same
        // call in both.
        const std::string& expected = network ? row.network : row.single;
        if (expected.empty())
            EXPECT_TRUE(owners.calls.empty());
        else
            EXPECT_EQ(owners.calls, std::vector<std::string>{expected});
        if (row.after) game.With([&] { row.after(game, *player); });
    }
    // The recorder is a local variable, so the device's pointers to it are reset before it is
    // destroyed at the end of this function.
    game.With([&] {
        game->SetInstance<BuildModeActions>(nullptr);
        game->SetInstance<DailyQuestActions>(nullptr);
        game->SetInstance<DailyShopActions>(nullptr);
    });
}

TEST(ScreenActions, EachButtonDoesItsPartAloneAndOnTheHost) {
    {
        // In a block of its own, so the single-player device is gone before the hosted game
        // starts.
        test::TempDir dir;
        test::GameDevice game(dir.Path());
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        RunRows(game, false);
    }
    HostedGame game;
    ASSERT_TRUE(game.Start());
    RunRows(game.host, true);
}

// Gives null for a missing root, a path that leads nowhere or an object without a Button, so a
// test can assert the result before clicking.
Button* ButtonUnder(GameObject* root, const char* path) {
    Transform* t = root ? root->transform().Find(path) : nullptr;
    return t ? t->gameObject().GetComponent<Button>() : nullptr;
}

TEST(JoinCodeOnScreen, TheHostSeesCopiesAndClosesItsCodeAndAVisitorNeverSeesIt) {
    HostedGame game;
    ASSERT_TRUE(game.Start());
    test::GameDevice& host = game.host;
    test::GameDevice& visitor = game.visitor;

    PlayerHandler* hostPlayer = host.Player();
    auto* code = hostPlayer->GetComponent<JoinCodeScreen>();
    ASSERT_NE(code, nullptr);
    ASSERT_TRUE(Active(code->MultiplayerCodePopup));
    EXPECT_EQ(code->MultiplayerCodeDisplay->text, "K7M2QX");
    EXPECT_EQ(code->MultiplayerCodeDisplay2->text, "K7M2QX");

    // Clicking the code in the popup copies exactly the code.
    auto* platform = host->GetModule<PlatformModule>();
    ASSERT_NE(platform, nullptr);
    // Puts other text on the clipboard first, so the code found there afterwards must come from
    // the click.
    host.With([&] { platform->SetClipboardText("something else"); });
    Button* copy = ButtonUnder(code->MultiplayerCodePopup.Get(), "CodeDisplay");
    ASSERT_NE(copy, nullptr);
    host.With([&] { copy->HandleClick(); });
    EXPECT_EQ(platform->GetClipboardText(), "K7M2QX");
    EXPECT_EQ(code->ClickToCopyText->text, "(Copied to clipboard!)");

    // Closing shrinks the popup, then it goes.
    host.With([&] { ButtonUnder(code->MultiplayerCodePopup.Get(), "CloseButton")->HandleClick(); });
    host.Step(1);
    // The popup stays active while it shrinks. After one frame its scale is below 1 but it is
    // still there, and the 20 further frames let it finish and switch off.
    EXPECT_TRUE(Active(code->MultiplayerCodePopup)) << "still shrinking";
    EXPECT_LT(code->MultiplayerCodePopup->transform().LocalScale().x, 1.0f);
    host.Step(20);
    EXPECT_FALSE(Active(code->MultiplayerCodePopup));

    // The pause menu shows the code too; its copy line starts fresh each time the menu opens.
    auto* menus = hostPlayer->GetComponent<MenuScreen>();
    host.With([&] { hostPlayer->Pause(); });
    host.Step(20);
    ASSERT_TRUE(Active(menus->PauseMenu));
    EXPECT_TRUE(Active(code->PauseMenuCodeDisplay));
    EXPECT_EQ(code->ClickToCopyText2->text, "(Click to copy)");
    // The clipboard still holds the code from the popup's copy, which would make the check below
    // pass without a working button.
    host.With([&] { platform->SetClipboardText(""); });
    host.With([&] { ButtonUnder(menus->PauseMenu.Get(), "PauseMenuCodeDisplay")->HandleClick(); });
    EXPECT_EQ(platform->GetClipboardText(), "K7M2QX");
    EXPECT_EQ(code->ClickToCopyText2->text, "(Copied to clipboard!)");
    // No frame runs between closing and reopening, so the copy line must be reset by the opening
    // itself and not by a later update.
    host.With([&] { hostPlayer->Unpause(); });
    host.With([&] { hostPlayer->Pause(); });
    EXPECT_EQ(code->ClickToCopyText2->text, "(Click to copy)");

    // The visitor has neither the popup nor a code in its pause menu.
    PlayerHandler* visitorPlayer = visitor.Player();
    auto* visitorCode = visitorPlayer->GetComponent<JoinCodeScreen>();
    EXPECT_FALSE(Active(visitorCode->MultiplayerCodePopup));
    // The visitor's pause menu has to open for this to mean anything: a closed menu would also
    // show no code.
    visitor.With([&] { visitorPlayer->Pause(); });
    EXPECT_TRUE(Active(visitorPlayer->GetComponent<MenuScreen>()->PauseMenu));
    EXPECT_FALSE(Active(visitorCode->PauseMenuCodeDisplay));
    // Nor does the host's copy of the visitor's player show anything on the host.
    for (PlayerHandler* p : host->FindObjectsOfType<PlayerHandler>(true))
        if (p != hostPlayer) EXPECT_FALSE(p->CameraCanvasGameobject->ActiveSelf());
}

TEST(PauseMenu, LeadsToTheZonesOfTheIslandAndToTheUpcomingEvents) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    PlayerHandler* player = game.Player();
    auto* menus = player->GetComponent<MenuScreen>();
    game.With([&] { player->Pause(); });
    // Clicks the real button found by its path, so the test covers the button's wiring as well as
    // the screen behind it.
    game.With([&] { ButtonUnder(menus->PauseMenu.Get(), "ZonesButton")->HandleClick(); });
    EXPECT_FALSE(Active(menus->PauseMenu)) << "the pause menu makes way";
    ASSERT_TRUE(Active(menus->ZonesMenu));
    Transform* list = menus->ZonesMenu->transform().Find("ZoneList");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names, where;
    // Each row of the list has a child called Name and one called Where. They are collected in
    // child order, so the comparison below also fixes the order of the zones.
    for (int i = 0; i < list->ChildCount(); ++i) {
        Transform* row = list->GetChild(i);
        names.push_back(row->Find("Name")->gameObject().GetComponent<Text>()->text);
        where.push_back(row->Find("Where")->gameObject().GetComponent<Text>()->text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"HOME PLOT", "SELL POINT", "STORE", "WILD PLANTS",
                                               "STONE TERRACE", "LAUNCH PADS"}));
    // Seen from the spawn point, north being +z.
    EXPECT_EQ(where[0], "East, 18 m");
    EXPECT_EQ(where[2], "South, 23 m");
    EXPECT_EQ(where[3], "South-west, 37 m");
    game.With([&] { ButtonUnder(menus->ZonesMenu.Get(), "CloseButton")->HandleClick(); });
    EXPECT_FALSE(Active(menus->ZonesMenu));

    // Going to the zones closed the pause menu, and closing the zones does not reopen it, so it
    // has to be opened again to reach the next button.
    game.With([&] { player->Pause(); });
    game.With([&] { ButtonUnder(menus->PauseMenu.Get(), "EventsButton")->HandleClick(); });
    EXPECT_FALSE(Active(menus->PauseMenu));
    game.With([&] {
        UpcomingEventsPanel* events = UpcomingEventsPanel::Instance();
        // An ASSERT inside a lambda leaves just the lambda, which is enough here because the line
        // that uses the pointer is inside it too.
        ASSERT_NE(events, nullptr);
        EXPECT_TRUE(events->IsOpen());
    });
}

TEST(JoinCodeOnScreen, ASinglePlayerGameShowsNoCode) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    auto* code = game.Player()->GetComponent<JoinCodeScreen>();
    EXPECT_FALSE(Active(code->MultiplayerCodePopup));
    // Opens the pause menu as well, since the code has two places to appear and a single-player
    // game must leave both empty.
    game.With([&] { game.Player()->Pause(); });
    EXPECT_FALSE(Active(code->PauseMenuCodeDisplay));
}

} // namespace
} // namespace bramble
