/*
 * Plays the main menu by calling its click handlers directly and then reading which panels are
 * active, how far they have grown and which scene is loaded. Panel switches are checked straight
 * after a click, while anything animated or delayed needs frames stepped first. The single-player
 * test follows the loading screen across a scene change, so it keeps hold of the screen itself and
 * not only of the menu.
 */
#include "MenuFixture.h"
#include "engine/net/NetworkManager.h"
#include "engine/ui/InputField.h"
#include "flow/LoadingScreenScript.h"
#include "flow/MainMenuScript.h"

namespace bramble::test {
namespace {

class MainMenuTest : public MenuFixture {
protected:
    MainMenuScript* menu() { return Find<MainMenuScript>(); }
};

TEST_F(MainMenuTest, JoinButtonIsCoveredUnlessTheCodeHasSixCharacters) {
    ASSERT_NE(menu(), nullptr);
    // These three clicks lead to the join panel, which holds the input and the overlay read in the
    // loop.
    menu()->ClickPlay();
    menu()->ClickMultiplayer();
    menu()->ClickJoinButton();
    struct Case {
        const char* code;
        bool covered;
    };
    // Length is counted in characters, not bytes: "ÄBCDÉF" takes eight bytes in UTF-8 but is six
    // characters, so the button is uncovered. A trailing space counts as a character too.
    for (const Case& c : {Case{"", true}, Case{"ABCDE", true}, Case{"ABCDEF", false}, Case{"ABCDEFG", true},
                          Case{"ÄBCDÉF", false}, Case{"ABCDE ", false}}) {
        menu()->CodeInput->SetText(c.code);
        Step(3);
        EXPECT_EQ(menu()->JoinServerOverlay->ActiveSelf(), c.covered) << '"' << c.code << '"';
    }
}

TEST_F(MainMenuTest, PanelsGoForwardAndBackAndLeavingTheJoinPanelEmptiesTheCode) {
    MainMenuScript* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->MainButtons->ActiveSelf());
    EXPECT_FALSE(m->GamemodesUI->ActiveSelf());
    m->ClickPlay();
    EXPECT_TRUE(m->GamemodesUI->ActiveSelf());
    EXPECT_FALSE(m->MainButtons->ActiveSelf());
    m->ClickMultiplayer();
    EXPECT_TRUE(m->MultiplayerOptionsUI->ActiveSelf());
    EXPECT_FALSE(m->GamemodesUI->ActiveSelf());
    m->ClickJoinButton();
    EXPECT_TRUE(m->JoinMultiplayerOptions->ActiveSelf());
    EXPECT_FALSE(m->MultiplayerOptionsUI->ActiveSelf());
    // Gives the return click something to clear; on an input that was empty already the next check
    // would prove nothing.
    m->CodeInput->SetText("QWERTY");
    m->ClickReturn3();
    EXPECT_EQ(m->CodeInput->text, "");
    EXPECT_TRUE(m->MultiplayerOptionsUI->ActiveSelf());
    EXPECT_FALSE(m->JoinMultiplayerOptions->ActiveSelf());
    m->ClickReturn2();
    EXPECT_TRUE(m->GamemodesUI->ActiveSelf());
    m->ClickReturn1();
    EXPECT_TRUE(m->MainButtons->ActiveSelf());
    m->ClickCredits();
    EXPECT_TRUE(m->CreditsMenu->ActiveSelf());
    EXPECT_FALSE(m->MainButtons->ActiveSelf());
    m->LeaveCredits();
    EXPECT_FALSE(m->CreditsMenu->ActiveSelf());
    EXPECT_TRUE(m->MainButtons->ActiveSelf());
    // A panel that appears grows in from nothing.
    Step();
    EXPECT_LT(m->MainButtons->transform().LocalScale().x, 1.0f);
    StepSeconds(0.5);
    EXPECT_NEAR(m->MainButtons->transform().LocalScale().x, 1.0f, 1e-4);
}

TEST_F(MainMenuTest, SinglePlayerLoadsTheGameHalfASecondLaterWhileTheLoadingScreenGrows) {
    MainMenuScript* m = menu();
    ASSERT_NE(m, nullptr);
    LoadingScreenScript* loading = LoadingScreenScript::Instance();
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(loading->gameObject().ActiveSelf());
    // Set to true first, so that the false read after LoadSinglePlayer() must come from that call.
    loading->ismultiplayer = true;
    Ref<GameObject> screen = m->loadingScreen;

    m->LoadSinglePlayer();
    EXPECT_FALSE(loading->ismultiplayer);
    Step();
    // Passing true also finds inactive objects, so a network manager that merely sleeps would fail
    // this as well.
    EXPECT_EQ(device.FindObjectOfType<NetworkManager>(true), nullptr);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->ActiveInHierarchy());
    float previous = screen->transform().LocalScale().x;
    EXPECT_LT(previous, 0.2f);
    // The limit is time since the device started, not since the click. The click came after the
    // fixture's one frame, at about 0.017 s, so the load is due near 0.517 s. The loop stops at
    // about 0.45 s, still in the menu, and the 0.1 s stepped next passes the due time.
    while (device.GetTime().time < 0.45) {
        Step();
        EXPECT_EQ(device.ActiveScene(), "MainMenu");
        EXPECT_GE(screen->transform().LocalScale().x, previous);
        previous = screen->transform().LocalScale().x;
    }
    StepSeconds(0.1);
    EXPECT_EQ(device.ActiveScene(), "InGame");
    // The loading screen came along, still growing, and still holds the flag.
    ASSERT_TRUE(screen);
    ASSERT_EQ(LoadingScreenScript::Instance(), loading);
    EXPECT_FALSE(loading->ismultiplayer);
    EXPECT_LT(screen->transform().LocalScale().x, 1.2f);
}

TEST_F(MainMenuTest, TargetFrameRateAndInviteLink) {
    EXPECT_EQ(device.GetTime().targetFrameRate, 60);
    MainMenuScript* m = menu();
    ASSERT_NE(m, nullptr);
    m->inviteLink = "https://example.invalid/invite";
    m->ClickDiscord(); // no platform module: nothing to open, nothing breaks
    // Quitting is only recorded as a request, so the device is still there to be asked.
    m->ClickQuit();
    EXPECT_TRUE(device.QuitRequested());
}

} // namespace
} // namespace bramble::test
