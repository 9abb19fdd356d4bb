/*
 * Checks the easing curves by value and the tween module by running a real device frame by frame.
 * Each fixture test starts tweens on a panel or its image, steps a known number of frames, then
 * compares the scale or colour, the completion count or the number of active tweens. Frames last
 * 1/60 s by default, so a duration of 0.1 s is about six steps. Many tests step well past the end,
 * so that a late or repeated completion would show up.
 */
#include "engine/core/Device.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/Image.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

class TweenTest : public ::testing::Test {
protected:
    TweenTest() : device(QuietOptions(dir.Path())), scope(device) {
        tweens = &device.AddModule<TweenModule>();
        panel = device.CreateObject("Panel");
    }
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            device.Step(dt);
    }

    // The order of these members matters: the device needs the folder's path and the scope needs
    // the device, and destruction runs the other way, ending the scope first and the folder last.
    TempDir dir;
    Device device;
    Device::Scope scope;
    TweenModule* tweens = nullptr;
    GameObject* panel = nullptr;
};

TEST(EasingTest, CurvesStartAtZeroEndAtOneAndHaveTheirShape) {
    // EaseOutBack is already past its target at half time, 1.0877 against 1, which a curve without
    // overshoot cannot give.
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::Linear, 0, 0},      {Ease::Linear, 0.3f, 0.3f},         {Ease::Linear, 1, 1},
        {Ease::EaseInQuad, 0, 0},  {Ease::EaseInQuad, 0.5f, 0.25f},    {Ease::EaseInQuad, 1, 1},
        {Ease::EaseOutBack, 0, 0}, {Ease::EaseOutBack, 0.5f, 1.0877f}, {Ease::EaseOutBack, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.expected, 1e-4f) << int(c.ease) << " " << c.t;
}

TEST_F(TweenTest, ScaleUpWithEaseOutBackOvershootsAndEndsExactlyOnTarget) {
    panel->transform().SetLocalScale({0, 0, 0});
    int completed = 0;
    tweens->ScaleTo(panel, {2, 2, 2}, 0.25f).SetEase(Ease::EaseOutBack).OnComplete([&] { ++completed; });
    float highest = 0;
    for (int i = 0; i < 30; ++i) {
        Step();
        highest = std::max(highest, panel->transform().LocalScale().x);
    }
    // The curve peaks about a tenth above its target, so a scale going from 0 to 2 should reach
    // roughly 2.2.
    EXPECT_GT(highest, 2.0f);
    EXPECT_LT(highest, 2.25f);
    // The comparison is exact: the last step has to leave the target itself, not a value rounded
    // by the easing.
    EXPECT_EQ(panel->transform().LocalScale(), Vector3(2, 2, 2));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tweens->ActiveCount(), 0u);
}

TEST_F(TweenTest, ScaleDownRunsItsCompletionOnceWhenDone) {
    panel->transform().SetLocalScale({1, 1, 1});
    int completed = 0;
    tweens->ScaleTo(panel, {0, 0, 0}, 0.1f).SetEase(Ease::EaseInQuad).OnComplete([&] { ++completed; });
    Step(3); // 0.05 s: eased 0.25 of the way
    // Half the duration gives 0.5 squared = 0.25, and going from 1 to 0 that leaves 1 - 0.25 =
    // 0.75.
    EXPECT_NEAR(panel->transform().LocalScale().x, 0.75f, 0.02f);
    EXPECT_EQ(completed, 0);
    Step(10);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(panel->transform().LocalScale(), Vector3::Zero());
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweenWithoutTheCompletion) {
    int completed = 0;
    tweens->ScaleTo(panel, {3, 3, 3}, 1.0f).OnComplete([&] { ++completed; });
    Step(5);
    EXPECT_EQ(tweens->ActiveCount(), 1u);
    device.Destroy(panel);
    // 80 frames are 1.33 s, past the tween's one second, so a completion left pending would have
    // run by now.
    Step(80);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tweens->ActiveCount(), 0u);
}

TEST_F(TweenTest, CompletionMayDestroyTheTargetAndStartAnotherTween) {
    GameObject* other = device.CreateObject("Other");
    int second = 0;
    // The callback runs while the module is updating its tweens, so it removes a target and adds a
    // tween in the middle of that work.
    tweens->ScaleTo(panel, {0, 0, 0}, 0.1f).OnComplete([&] {
        device.Destroy(panel);
        tweens->ScaleTo(other, {4, 4, 4}, 0.1f).OnComplete([&] { ++second; });
    });
    Step(20);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(other->transform().LocalScale(), Vector3(4, 4, 4));
}

TEST_F(TweenTest, GameTimeTweensWaitWhileTimeStandsStillUnscaledOnesDoNot) {
    GameObject* other = device.CreateObject("Other");
    device.GetTime().timeScale = 0;
    tweens->ScaleTo(panel, {2, 2, 2}, 0.2f);
    tweens->ScaleTo(other, {2, 2, 2}, 0.2f).SetUnscaledTime();
    Step(20);
    EXPECT_EQ(panel->transform().LocalScale(), Vector3(1, 1, 1));
    EXPECT_EQ(other->transform().LocalScale(), Vector3(2, 2, 2));
    // The waiting tween was kept, not dropped: with time running again, 20 frames (0.33 s) cover
    // its whole 0.2 s.
    device.GetTime().timeScale = 1;
    Step(20);
    EXPECT_EQ(panel->transform().LocalScale(), Vector3(2, 2, 2));
}

TEST_F(TweenTest, AlphaFadesOnlyTheAlphaOfTheImage) {
    auto* image = panel->AddComponent<Image>();
    image->color = {0.2f, 0.4f, 0.6f, 0.8f};
    int completed = 0;
    tweens->AlphaTo(image, 0, 0.5f).OnComplete([&] { ++completed; });
    Step(15); // half way, linear
    EXPECT_NEAR(image->color.a, 0.4f, 0.02f);
    Step(30);
    EXPECT_EQ(image->color, Color(0.2f, 0.4f, 0.6f, 0.0f));
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, NewScaleTweenReplacesTheRunningOneOnTheSameObject) {
    int firstDone = 0, secondDone = 0;
    tweens->ScaleTo(panel, {5, 5, 5}, 1.0f).OnComplete([&] { ++firstDone; });
    Step(6);
    TweenHandle second = tweens->ScaleTo(panel, {0, 0, 0}, 0.1f).OnComplete([&] { ++secondDone; });
    EXPECT_TRUE(second.IsActive());
    // 90 frames are 1.5 s, beyond the first tween's end. Had it survived, it would have pulled the
    // scale to 5 and counted its completion.
    Step(90);
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(panel->transform().LocalScale(), Vector3::Zero());
    EXPECT_FALSE(second.IsActive());
}

TEST_F(TweenTest, KilledTweenStopsWhereItIs) {
    int completed = 0;
    TweenHandle h = tweens->ScaleTo(panel, {3, 3, 3}, 1.0f).OnComplete([&] { ++completed; });
    Step(30);
    float reached = panel->transform().LocalScale().x;
    // Nothing else writes the scale after this, so the value reached can be compared exactly.
    h.Kill();
    Step(60);
    EXPECT_EQ(panel->transform().LocalScale().x, reached);
    EXPECT_EQ(completed, 0);
}

} // namespace
} // namespace bramble::test
