/*
 * Drives the loading screen and its swinging icon frame by frame at 1/60 s, so the timings checked
 * are game time and not wall time. Each screen test takes the instance that the main menu scene
 * already holds and wakes it through Show(); fields that must be known beforehand are set first.
 * The direction table and the tip and link parsing are checked as plain functions, without
 * stepping the screen.
 */
#include "MenuFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/FlowData.h"
#include "flow/LoadingScreenAnimation.h"
#include "flow/LoadingScreenScript.h"
#include "flow/MainMenuScript.h"

namespace bramble::test {
namespace {

class LoadingScreenTest : public MenuFixture {
protected:
    // Returns null when there is no instance, so a caller has to check before using it. The one
    // frame stepped after activation runs before any test reads the screen's state.
    LoadingScreenScript* Show() {
        LoadingScreenScript* ls = LoadingScreenScript::Instance();
        if (!ls) return nullptr;
        ls->gameObject().SetActive(true);
        Step();
        return ls;
    }
};

TEST_F(LoadingScreenTest, DotsCycleInTwoSecondsAndNeverComeBackAfterDone) {
    LoadingScreenScript* ls = Show();
    ASSERT_NE(ls, nullptr);
    // The Ref tests false once the object is destroyed, which is how the end of the screen is
    // noticed. The raw pointer `text` may be read only while this still holds.
    Ref<GameObject> canvas = ls->LoadingScreenCanvas;
    Text* text = ls->LoadingText.Get();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(ls->MainMenuCanvas->ActiveSelf());
    std::vector<std::string> seen{text->text};
    double start = device.GetTime().time;
    // Runs 150 frames: after 149 only 2.483 s have passed, so one more is taken and the loop ends
    // at 2.5 s. Four texts in a two second cycle stand half a second each, so the fifth change is
    // seen and the sixth, due at 3 s, is not.
    while (device.GetTime().time - start < 2.49) {
        Step();
        if (text->text != seen.back()) seen.push_back(text->text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"LOADING", "LOADING.", "LOADING..", "LOADING...", "LOADING",
                                              "LOADING."}));

    ls->EndLoading();
    Step();
    EXPECT_EQ(text->text, "DONE!");
    EXPECT_EQ(text->color.g, 1.0f);
    EXPECT_EQ(text->color.r, 0.0f);
    // The cap of 300 frames, five seconds, turns a screen that stays forever into a failed check
    // below and not an endless loop.
    for (int i = 0; i < 300 && canvas; ++i) {
        EXPECT_EQ(text->text, "DONE!");
        Step();
    }
    EXPECT_FALSE(canvas) << "the loading screen removes itself after its exit";
    EXPECT_EQ(LoadingScreenScript::Instance(), nullptr);
}

TEST_F(LoadingScreenTest, ShowsATipFromTheListAtItsFixedScale) {
    LoadingScreenScript* ls = LoadingScreenScript::Instance();
    ASSERT_NE(ls, nullptr);
    // A list of one makes the choice certain, and it has to be in place before Show() wakes the
    // screen.
    ls->PlayerTips = {"only tip"};
    Show();
    Text* tip = ls->PlayerTipDisplay.Get();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text, "only tip");
    StepSeconds(0.5);
    Vector3 s = tip->transform().LocalScale();
    EXPECT_NEAR(s.x, 0.06529779f, 1e-6);
    EXPECT_NEAR(s.y, 0.15665172f, 1e-6);
    EXPECT_NEAR(s.z, 0.48728475f, 1e-6);
}

TEST_F(LoadingScreenTest, SwingsTurnClockwiseFromTheStartingDirection) {
    auto dirs = LoadingScreenAnimation::DirectionsFrom(StartingDirection::Right);
    const float h = std::sqrt(0.5f);
    // Each entry is 45 degrees clockwise from the one before. From Up, two such steps make 90
    // degrees and point right, which is the check on up[2] below.
    const Vector3 expected[] = {{1, 0, 0}, {h, -h, 0}, {0, -1, 0}, {-h, -h, 0}, {-1, 0, 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(dirs[i].x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(dirs[i].y, expected[i].y, 1e-5) << i;
    }
    auto up = LoadingScreenAnimation::DirectionsFrom(StartingDirection::Up);
    EXPECT_NEAR(up[0].y, 1, 1e-5);
    EXPECT_NEAR(up[2].x, 1, 1e-5);
}

TEST_F(LoadingScreenTest, EachSwingGoesOutAndBackInOnePeriodAndChangesTheFruit) {
    LoadingScreenScript* ls = Show();
    ASSERT_NE(ls, nullptr);
    auto* swing = device.FindObjectOfType<LoadingScreenAnimation>();
    ASSERT_NE(swing, nullptr);
    swing->startingDirection = StartingDirection::Right;
    // Show() has already stepped the component, so directions, timer and index are all put back by
    // hand to begin a whole swing at index 0.
    swing->directions = LoadingScreenAnimation::DirectionsFrom(StartingDirection::Right);
    swing->cycleTimer = 0;
    swing->currentDirectionIndex = 0;
    swing->period = 2;
    swing->distance = 100;
    Vector2 centre = swing->centerPosition;
    auto* rect = swing->gameObject().GetComponent<RectTransform>();

    float furthestX = 0;
    float furthestDown = 0;
    int changes = 0;
    Image* icon = swing->AnimatedIcon.Get();
    ASSERT_NE(icon, nullptr);
    int lastIndex = 0;
    for (int f = 0; f < 240; ++f) {
        Step();
        Vector2 off{rect->anchoredPosition.x - centre.x, rect->anchoredPosition.y - centre.y};
        if (swing->currentDirectionIndex == 0) furthestX = std::max(furthestX, off.x);
        if (swing->currentDirectionIndex == 1) {
            // Index 1 is the diagonal, so its peak of 100 has 70.7 on each axis; the bound of 60
            // on furthestDown leaves room for that.
            EXPECT_NEAR(off.x, -off.y, 1e-3) << "down and to the right";
            furthestDown = std::max(furthestDown, -off.y);
        }
        if (swing->currentDirectionIndex != lastIndex) {
            ++changes;
            lastIndex = swing->currentDirectionIndex;
            EXPECT_LT(std::hypot(off.x, off.y), 10.0f) << "a swing starts at the centre";
            EXPECT_LT(icon->transform().LocalScale().x, 1.0f) << "the new fruit pops in";
        }
    }
    EXPECT_EQ(changes, 1) << "four seconds hold two swings of two seconds";
    EXPECT_NEAR(furthestX, 100, 1.0);
    EXPECT_GT(furthestDown, 60);
}

TEST(FlowDataTest, TipsAndInviteLinkAreReadSafely) {
    Log log;
    log.SetEcho(false);
    EXPECT_EQ(FlowData::ParseTips(R"({"tips": ["a", "b"]})", log), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(FlowData::ParseTips(R"(["only"])", log), std::vector<std::string>{"only"});
    EXPECT_FALSE(FlowData::ParseTips("not json", log).empty()) << "built-in tips stand in";
    EXPECT_EQ(FlowData::ParseInviteLink(R"({"inviteLink": "https://chat.example/x"})", log),
              "https://chat.example/x");
    // The cases are two other schemes, a number in place of a string, cut-off JSON and an address
    // with a space. The javascript case needs the x delimiter because its text contains )" and
    // would end a plain raw string early.
    for (const char* bad :
         {R"({"inviteLink": "file:///etc/passwd"})", R"x({"inviteLink": "javascript:alert(1)"})x",
          R"({"inviteLink": 5})", "{", R"({"inviteLink": "https://a b"})"})
        EXPECT_EQ(FlowData::ParseInviteLink(bad, log), "") << bad;
    EXPECT_TRUE(log.Contains("not an http or https address"));
}

} // namespace
} // namespace bramble::test
