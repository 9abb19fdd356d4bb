#include "engine/input/InputModule.h"
#include "engine/ui/Canvas.h"
#include "support/WalkRig.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::WalkRig;

TEST(Joystick, FirstMovementGivesAUnitVectorAndReleaseGivesZero) {
    WalkRig rig;
    JoystickScript& stick = rig.Stick();
    ASSERT_TRUE(rig.Play("0 touch 3 150 150"));
    EXPECT_EQ(stick.activeTouchId, 3);
    EXPECT_EQ(stick.joystickvector, Vector2{});
    struct Case {
        Vector2 to;
        Vector2 expected;
    } cases[] = {
        {{150.5f, 150}, {1, 0}}, {{150, 149}, {0, -1}}, {{153, 154}, {0.6f, 0.8f}}, {{400, 150}, {1, 0}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.Play("0 touch 3 " + std::to_string(c.to.x) + " " + std::to_string(c.to.y)));
        EXPECT_NEAR(stick.joystickvector.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(stick.joystickvector.y, c.expected.y, 1e-5f);
    }
    // The knob stays on the ring however far the finger goes.
    Vector2 knob = stick.joystick->GetComponent<RectTransform>()->ScreenPosition();
    // The radius is the ring's height in canvas units; the knob's reach on screen is that scaled.
    float scale = stick.joystickbackground->GetComponentInParent<Canvas>(true)->ScaleFactor();
    ASSERT_NE(scale, 1.0f) << "the rig's screen must differ from the canvas reference to tell the units apart";
    EXPECT_NEAR(stick.joystickRadius, stick.joystickbackground->GetComponent<RectTransform>()->Rect().height, 1e-3f);
    EXPECT_NEAR(Vector2::Distance(knob, stick.joysticktouchposition), stick.joystickRadius * scale, 0.1f);
    EXPECT_GT(stick.joystickRadius, 10.0f);
    ASSERT_TRUE(rig.Play("0 end")); // a frame without the finger lifts it
    rig.Game().Step();              // and a layout, after the body has turned, shows where the ring went
    EXPECT_EQ(stick.joystickvector, Vector2{});
    EXPECT_EQ(stick.activeTouchId, -1);
    Vector2 ring = stick.joystickbackground->GetComponent<RectTransform>()->ScreenPosition();
    EXPECT_NEAR(Vector2::Distance(ring, stick.joystickoriginalposition), 0, 0.1f);
}

TEST(Joystick, TouchesOutsideThePanelAndSecondFingersAreIgnored) {
    WalkRig rig;
    JoystickScript& stick = rig.Stick();
    Vector3 before = rig.Position();
    ASSERT_TRUE(rig.Play("0 touch 1 900 150\n1 touch 1 950 150\n10 touch 1 950 150"));
    EXPECT_EQ(stick.activeTouchId, -1);
    EXPECT_EQ(stick.joystickvector, Vector2{});
    EXPECT_LT((rig.Position() - before).Magnitude(), 1e-3f) << "a touch outside the panel moved the player";
    ASSERT_TRUE(rig.Play("0 end"));

    ASSERT_TRUE(rig.Play("0 touch 1 150 150\n1 touch 1 150 200\n1 touch 2 120 120\n2 touch 2 60 120"));
    EXPECT_EQ(stick.activeTouchId, 1);
    EXPECT_NEAR(stick.joystickvector.y, 1, 1e-5f) << "the second finger took over";
    ASSERT_TRUE(rig.Play("0 touch 1 150 200")); // the second finger lifts
    EXPECT_EQ(stick.activeTouchId, 1);
    EXPECT_NEAR(stick.joystickvector.y, 1, 1e-5f);
}

TEST(Joystick, KeysAndArrowsDriveTheSameVector) {
    WalkRig rig;
    JoystickScript& stick = rig.Stick();
    struct Case {
        const char* script;
        Vector2 expected;
    } cases[] = {
        {"0 keydown W", {0, 1}},
        {"0 keydown W\n0 keydown D", {0.70710677f, 0.70710677f}},
        {"0 keydown LeftArrow", {-1, 0}},
        {"0 keydown LeftArrow\n0 keydown DownArrow", {-0.70710677f, -0.70710677f}},
        {"0 keydown A\n0 keydown D", {0, 0}},
        {"0 end", {0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.Play(c.script));
        EXPECT_NEAR(stick.joystickvector.x, c.expected.x, 1e-5f) << c.script;
        EXPECT_NEAR(stick.joystickvector.y, c.expected.y, 1e-5f) << c.script;
    }
    // A thumb on the stick wins over the keys.
    ASSERT_TRUE(rig.Play("0 keydown W\n0 touch 1 150 150\n1 touch 1 190 150"));
    EXPECT_NEAR(stick.joystickvector.x, 1, 1e-5f);
}

} // namespace
} // namespace bramble
