/*
 * Feeds scripted touches, keys and mouse events to a running game and checks the stick's vector,
 * the finger it holds and whether its ring is on screen. Tests on a WalkRig usually pass rig.Play
 * a short script whose lines begin with a frame number, then read the public fields of the
 * JoystickScript. Within one script a finger stays down until it is lifted, while a new script
 * starts with no finger or key held, so a test can release everything by playing a bare end. Two
 * tests queue input on the InputModule themselves, one to look at the stick after each frame and
 * one to send mouse events.
 */
#include "engine/input/InputModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "farming/ItemsHandler.h"
#include "player/PlayerHand.h"
#include "prompts/ItemProximityDetector.h"
#include "support/WalkRig.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::WalkRig;

TEST(Joystick, FirstMovementGivesAUnitVectorAndReleaseGivesZero) {
    WalkRig rig;
    JoystickScript& stick = rig.Stick();
    // The finger's landing point becomes the centre, so the vector stays zero until the finger
    // moves away from it.
    ASSERT_TRUE(rig.Play("0 touch 3 150 150"));
    EXPECT_EQ(stick.activeTouchId, 3);
    EXPECT_EQ(stick.joystickvector, Vector2{});
    // Offsets from the landing point (150, 150). Half a pixel to the right already gives a full
    // (1, 0), so there is no dead zone and no partial speed. (153, 154) is an offset of (3, 4)
    // with length 5, hence (0.6, 0.8). 250 pixels to the right still gives length 1.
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
    // At a scale of 1 canvas units and screen pixels are the same number, and the two checks below
    // would pass even if the code mixed them up.
    ASSERT_NE(scale, 1.0f) << "the rig's screen must differ from the canvas reference to tell the units apart";
    EXPECT_NEAR(stick.joystickRadius, stick.joystickbackground->GetComponent<RectTransform>()->Rect().height, 1e-3f);
    EXPECT_NEAR(Vector2::Distance(knob, stick.joysticktouchposition), stick.joystickRadius * scale, 0.1f);
    // Rules out a radius of zero, with which a knob resting on the touch point would satisfy the
    // distance check above.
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
    // The finger lands outside the panel, moves 50 pixels and stays down until frame 10, which
    // gives a wrongly accepted touch time to turn the vector and walk the player.
    ASSERT_TRUE(rig.Play("0 touch 1 900 150\n1 touch 1 950 150\n10 touch 1 950 150"));
    EXPECT_EQ(stick.activeTouchId, -1);
    EXPECT_EQ(stick.joystickvector, Vector2{});
    EXPECT_LT((rig.Position() - before).Magnitude(), 1e-3f) << "a touch outside the panel moved the player";
    ASSERT_TRUE(rig.Play("0 end"));

    // The first finger moves 50 pixels up, which is (0, 1), and the second 60 pixels left, which
    // would be (-1, 0), so a y of 1 tells which of them steers. Frame 2 names only finger 2, yet
    // finger 1 is still down.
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
    // Two keys at right angles add up to (1, 1), whose length is 1.4142, and are scaled back to
    // 0.7071 each so that diagonals are no faster. Opposite keys cancel to zero instead of one of
    // them winning.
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
    // W alone gives (0, 1) and the finger's 40 pixels to the right give (1, 0). An x of 1 shows
    // that the touch replaces the keys, since a blend of both would give about 0.707.
    EXPECT_NEAR(stick.joystickvector.x, 1, 1e-5f);
}

// The stick's invisible area is drawn over the prompt panels, which sit behind the rest of the
// screen; a tap on a panel's button inside that area must still press the button.
TEST(Joystick, APromptButtonInsideTheStickAreaTakesTheTapAndTheStickDoesNot) {
    WalkRig rig;
    GameObject* item = rig.Game().With([&] {
        return rig.Game()->Instantiate(ItemsHandler::Instance()->ItemPrefabs[12], rig.Position() + Vector3{0, 0.4f, 1},
                                       Quaternion::Identity());
    });
    auto* detector = item->GetComponentInChildren<ItemProximityDetector>();
    ASSERT_NE(detector, nullptr);
    // Waits at most 30 frames for the panel and stops at the first frame that has it.
    for (int i = 0; i < 30 && !detector->instantiatedPanel; ++i)
        rig.Game().Step();
    ASSERT_TRUE(detector->instantiatedPanel);
    // Held low on the left, over the thumb's corner, and grown to full size.
    Ref<GameObject> panel = detector->instantiatedPanel;
    detector->SetEnabled(false);
    panel->transform().SetPosition({260, 230, panel->transform().Position().z});
    rig.Game().Step(60);
    Button* take = panel->GetComponentInChildren<Button>();
    ASSERT_NE(take, nullptr);
    UiRect button = take->GetComponent<RectTransform>()->ScreenRect();
    // Taken from the laid-out rectangle after the 60 steps above, as the button's size on screen
    // depends on the panel's growth.
    Vector2 middle = button.Min() + button.Size() * 0.5f;
    // The precondition of the whole test: with the button outside the stick's area, the stick
    // would ignore the tap anyway and the checks below would prove nothing.
    ASSERT_TRUE(rig.Stick().joystickPanel->ScreenRect().Contains(middle)) << "the button lies in the stick's area";
    ASSERT_EQ(rig.Player().Hand()->EquippedItem, PlayerHandler::kEmptyHand);

    const std::string at = std::to_string(middle.x) + " " + std::to_string(middle.y);
    std::string error;
    // Parsed here and queued frame by frame instead of going through rig.Play, because the finger
    // is up again at frame 3. A check made after the whole script would miss a stick that held the
    // touch for a frame or two.
    std::optional<InputScript> tap = InputScript::Parse("0 touch 1 " + at + "\n3 up 1\n5 end", error);
    ASSERT_TRUE(tap) << error;
    for (const InputFrame& f : tap->frames) {
        rig.Game()->GetModule<InputModule>()->QueueFrame(f);
        rig.Game().Step();
        EXPECT_EQ(rig.Stick().activeTouchId, -1) << "the stick took the tap";
    }
    EXPECT_EQ(rig.Player().Hand()->EquippedItem, 12) << "the Take button took the fruit";
    // The Ref turns false once its object is destroyed, so it can still be asked here, where a
    // plain pointer would dangle.
    EXPECT_FALSE(panel) << "the panel went with the fruit";

    // Beside the panel, the same area still steers.
    ASSERT_TRUE(rig.Play("0 touch 2 100 120"));
    EXPECT_EQ(rig.Stick().activeTouchId, 2);
}

TEST(Joystick, TheRingHidesWhileTheKeysSteerAndComesBackOnATouch) {
    WalkRig rig;
    JoystickScript& stick = rig.Stick();
    // Both lambdas look at ring and knob together and are not opposites: if only one of the two
    // objects were active, shown and hidden would both be false and either check would fail.
    auto shown = [&] { return stick.joystickbackground->ActiveSelf() && stick.joystick->ActiveSelf(); };
    auto hidden = [&] { return !stick.joystickbackground->ActiveSelf() && !stick.joystick->ActiveSelf(); };
    EXPECT_TRUE(hidden()) << "a desktop without a touch screen shows no stick at the start";
    ASSERT_TRUE(rig.Play("0 stick 0 1\n5 stick off"));
    EXPECT_TRUE(hidden()) << "a scripted stick is no finger";
    // The mouse acting as a finger is no touch screen either.
    auto* input = rig.Game()->GetModule<InputModule>();
    // The click uses the same point, (900, 600), as the touch played next, so the kind of input is
    // what separates the two results.
    input->QueueEvent({InputEvent::Type::MouseDown, 0, {900, 600}, {}, KeyCode::None, {}});
    rig.Game().Step(2);
    input->QueueEvent({InputEvent::Type::MouseUp, 0, {900, 600}, {}, KeyCode::None, {}});
    rig.Game().Step(2);
    EXPECT_TRUE(hidden()) << "a mouse click shows no stick";
    ASSERT_TRUE(rig.Play("0 touch 1 900 600\n2 up 1"));
    EXPECT_TRUE(shown()) << "a touch anywhere shows it";
    ASSERT_TRUE(rig.Play("0 keydown W\n5 keydown W"));
    EXPECT_TRUE(hidden()) << "hidden while the keys steer";
    ASSERT_TRUE(rig.Play("0 keyup W\n10 end"));
    EXPECT_TRUE(hidden()) << "and after they are let go";
    ASSERT_TRUE(rig.Play("0 touch 1 900 600\n2 up 1"));
    EXPECT_TRUE(shown()) << "a touch anywhere brings it back";
    ASSERT_TRUE(rig.Play("0 keydown D\n3 touch 1 150 150\n4 touch 1 190 150"));
    EXPECT_TRUE(shown()) << "a thumb on the stick keeps it shown while a key is down";
    EXPECT_NEAR(stick.joystickvector.x, 1, 1e-5f) << "and the stick still steers";
}

TEST(Joystick, ATouchScreenShowsTheRingFromTheStart) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    // Set before Start so that the ring's first state is decided with it. No touch is played in
    // this test, so nothing else could bring the ring up.
    game->GetModule<InputModule>()->SetPlatformHasTouch(true);
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    auto* stick = game.Player()->gameObject().GetComponentInChildren<JoystickScript>(true);
    ASSERT_NE(stick, nullptr);
    EXPECT_TRUE(stick->joystickbackground->ActiveSelf() && stick->joystick->ActiveSelf());
}

} // namespace
} // namespace bramble
