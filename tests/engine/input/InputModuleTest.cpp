/*
 * Feeds input to a device by two routes and checks what game code would read after each frame.
 * Frame queues a complete picture of one scripted frame, and the module works out presses,
 * releases and deltas by comparing it with the frame before. PlatformFrame queues separate events
 * as a platform would deliver them, several to a frame if need be. Both then step the device once,
 * and the state read afterwards belongs to that step. A separate test maps key names to key codes.
 */
#include "engine/input/InputModule.h"
#include "engine/core/Device.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace bramble {
namespace {

class InputTest : public ::testing::Test {
protected:
    // The module is added to device_ and kept by reference, so device_ must be declared before
    // input_.
    InputTest() : device_(Options()), input_(device_.AddModule<InputModule>()) {}
    static DeviceOptions Options() {
        DeviceOptions o;
        o.dataDir = std::filesystem::temp_directory_path() / "bramble-input-test";
        o.echoLog = false;
        o.logToDataFolder = false;
        o.seed = 1;
        return o;
    }
    // An InputFrame states what is held and not what changed: anything left out of the next one
    // counts as released, apart from the mouse position.
    void Frame(InputFrame f) {
        input_.QueueFrame(std::move(f));
        device_.Step(1.0f / 60.0f);
    }
    // The events share a single step, so their order in the list is the order within the frame.
    void PlatformFrame(std::vector<InputEvent> events) {
        for (auto& e : events)
            input_.QueueEvent(std::move(e));
        device_.Step(1.0f / 60.0f);
    }
    static InputFrame Fingers(std::vector<ScriptedTouch> t) {
        InputFrame f;
        f.touches = std::move(t);
        return f;
    }

    Device device_;
    InputModule& input_;
};

TEST_F(InputTest, ScriptedTouchGoesThroughEveryPhaseWithFrameDeltas) {
    struct Step {
        std::vector<ScriptedTouch> fingers;
        int count;
        TouchPhase phase;
        Vector2 position, delta;
    };
    // Rows are consecutive frames of one finger, and each delta is measured from the row before:
    // {110, 105} minus {100, 100} is {10, 5}. An empty finger list gives one Ended frame at the
    // last known position, and the frame after that has no touch at all.
    const Step steps[] = {
        {{{3, {100, 100}}}, 1, TouchPhase::Began, {100, 100}, {0, 0}},
        {{{3, {110, 105}}}, 1, TouchPhase::Moved, {110, 105}, {10, 5}},
        {{{3, {110, 105}}}, 1, TouchPhase::Stationary, {110, 105}, {0, 0}},
        {{{3, {90, 125}}}, 1, TouchPhase::Moved, {90, 125}, {-20, 20}},
        {{}, 1, TouchPhase::Ended, {90, 125}, {0, 0}},
        {{}, 0, TouchPhase::Began, {}, {}},
    };
    int frame = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(frame++);
        Frame(Fingers(s.fingers));
        ASSERT_EQ(input_.TouchCount(), s.count);
        // With no touch to look at, the remaining fields of the row are only fillers.
        if (!s.count) continue;
        Touch t = input_.GetTouch(0);
        EXPECT_EQ(t.fingerId, 3);
        EXPECT_EQ(t.phase, s.phase);
        EXPECT_EQ(t.position, s.position);
        EXPECT_EQ(t.deltaPosition, s.delta);
    }
}

TEST_F(InputTest, TwoFingersKeepTheirOrderAndACancelEndsOne) {
    Frame(Fingers({{1, {10, 10}}}));
    // Finger 1 is listed again although it does not move; leaving it out would end it.
    Frame(Fingers({{1, {10, 10}}, {2, {500, 300}}}));
    ASSERT_EQ(input_.TouchCount(), 2);
    EXPECT_EQ(input_.GetTouch(0).fingerId, 1);
    EXPECT_EQ(input_.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input_.GetTouch(1).fingerId, 2);
    EXPECT_EQ(input_.GetTouch(1).phase, TouchPhase::Began);
    // The third value marks the touch as cancelled. It is still reported for this frame, so finger
    // 2 keeps index 1.
    Frame(Fingers({{1, {10, 10}, true}, {2, {520, 300}}}));
    EXPECT_EQ(input_.GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(input_.GetTouch(1).phase, TouchPhase::Moved);
    // Finger 1 is gone now, and finger 2 moves down to index 0.
    Frame(Fingers({{2, {520, 300}}}));
    ASSERT_EQ(input_.TouchCount(), 1);
    EXPECT_EQ(input_.GetTouch(0).fingerId, 2);
    // Out of range is harmless.
    EXPECT_EQ(input_.GetTouch(5).fingerId, 0);
}

TEST_F(InputTest, ScriptedMouseKeysAndTextReportPressesForOneFrame) {
    InputFrame a;
    a.mousePosition = Vector2{200, 100};
    // A bit mask: bit 0 stands for button 0, so button 1 stays up.
    a.mouseButtons = 1;
    a.keysHeld = {KeyCode::A, KeyCode::Return};
    a.text = "hé";
    Frame(a);
    EXPECT_TRUE(input_.GetMouseButtonDown(0));
    EXPECT_TRUE(input_.GetMouseButton(0));
    EXPECT_FALSE(input_.GetMouseButton(1));
    EXPECT_TRUE(input_.GetKeyDown(KeyCode::A));
    EXPECT_TRUE(input_.GetKey(KeyCode::Return));
    EXPECT_EQ(input_.InputString(), "hé");
    EXPECT_EQ(input_.TouchCount(), 0) << "scripts list their touches; the mouse is not turned into one";

    InputFrame b;
    b.mousePosition = Vector2{230, 80};
    b.mouseButtons = 1;
    // Return is missing from the held keys, which is what makes GetKeyUp report it in this frame.
    b.keysHeld = {KeyCode::A};
    b.wheel = {0, -1};
    Frame(b);
    EXPECT_FALSE(input_.GetMouseButtonDown(0));
    EXPECT_TRUE(input_.GetMouseButton(0));
    // The difference between the two scripted positions: 230 - 200 is 30 and 80 - 100 is -20.
    EXPECT_EQ(input_.MouseDelta(), (Vector2{30, -20}));
    EXPECT_EQ(input_.MouseScrollDelta(), (Vector2{0, -1}));
    EXPECT_FALSE(input_.GetKeyDown(KeyCode::A));
    EXPECT_TRUE(input_.GetKey(KeyCode::A));
    EXPECT_TRUE(input_.GetKeyUp(KeyCode::Return));
    // Text lasts for one frame and is not carried over like a held key.
    EXPECT_TRUE(input_.InputString().empty());

    // An empty frame lets go of the button and of A, yet leaves the mouse position alone.
    Frame(InputFrame{});
    EXPECT_TRUE(input_.GetMouseButtonUp(0));
    EXPECT_FALSE(input_.GetMouseButton(0));
    EXPECT_EQ(input_.MousePosition(), (Vector2{230, 80}))
        << "an unset position leaves the mouse where it was";
    EXPECT_EQ(input_.MouseDelta(), (Vector2{0, 0}));
    EXPECT_TRUE(input_.GetKeyUp(KeyCode::A));
}

TEST_F(InputTest, ATapWithinOneFrameIsSeenAsBeganThenEnded) {
    using T = InputEvent::Type;
    // Down and up arrive in the same step. The release is held back one frame, as otherwise a game
    // that looks once per frame would miss the Began phase.
    PlatformFrame({{T::TouchDown, 7, {50, 60}, {}, KeyCode::None, {}},
                   {T::TouchUp, 7, {52, 60}, {}, KeyCode::None, {}}});
    ASSERT_EQ(input_.TouchCount(), 1);
    EXPECT_EQ(input_.GetTouch(0).phase, TouchPhase::Began);
    PlatformFrame({});
    ASSERT_EQ(input_.TouchCount(), 1);
    EXPECT_EQ(input_.GetTouch(0).phase, TouchPhase::Ended);
    PlatformFrame({});
    EXPECT_EQ(input_.TouchCount(), 0);
}

TEST_F(InputTest, MouseActsAsOneFingerOnlyWithoutATouchScreen) {
    using T = InputEvent::Type;
    PlatformFrame({{T::MouseDown, 0, {300, 200}, {}, KeyCode::None, {}}});
    ASSERT_EQ(input_.TouchCount(), 1);
    EXPECT_EQ(input_.GetTouch(0).phase, TouchPhase::Began);
    PlatformFrame({{T::MouseMove, 0, {310, 190}, {10, -10}, KeyCode::None, {}}});
    EXPECT_EQ(input_.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input_.GetTouch(0).deltaPosition, (Vector2{10, -10}));
    PlatformFrame({{T::MouseUp, 0, {310, 190}, {}, KeyCode::None, {}}});
    EXPECT_EQ(input_.GetTouch(0).phase, TouchPhase::Ended);
    // Lets the ended touch drop out, so the counts below start from zero.
    PlatformFrame({});

    // From here the mouse drives only the mouse buttons, as real fingers are expected to supply
    // the touches.
    input_.SetPlatformHasTouch(true);
    PlatformFrame({{T::MouseDown, 0, {300, 200}, {}, KeyCode::None, {}}});
    EXPECT_EQ(input_.TouchCount(), 0);
    EXPECT_TRUE(input_.GetMouseButtonDown(0));
    // Releases the button so that the next MouseDown is a fresh press.
    PlatformFrame({{T::MouseUp, 0, {300, 200}, {}, KeyCode::None, {}}});

    input_.SetPlatformHasTouch(false);
    // No touch screen this time, so the missing touch is due to this switch alone.
    input_.emulateTouchWithMouse = false;
    PlatformFrame({{T::MouseDown, 0, {300, 200}, {}, KeyCode::None, {}}});
    EXPECT_EQ(input_.TouchCount(), 0);
}

TEST_F(InputTest, LosingFocusReleasesEverythingHeld) {
    using T = InputEvent::Type;
    PlatformFrame(
        {{T::KeyDown, 0, {}, {}, KeyCode::W, {}}, {T::MouseDown, 0, {5, 5}, {}, KeyCode::None, {}}});
    ASSERT_TRUE(input_.GetKey(KeyCode::W));
    // No KeyUp or MouseUp was queued: the loss of focus itself releases both. The touch made from
    // the mouse ends as Canceled and not Ended, so a game can tell it from a finished tap.
    PlatformFrame({{T::FocusLost, 0, {}, {}, KeyCode::None, {}}});
    EXPECT_FALSE(input_.GetKey(KeyCode::W));
    EXPECT_TRUE(input_.GetKeyUp(KeyCode::W));
    EXPECT_FALSE(input_.GetMouseButton(0));
    ASSERT_EQ(input_.TouchCount(), 1);
    EXPECT_EQ(input_.GetTouch(0).phase, TouchPhase::Canceled);
}

TEST(KeyCodeTest, NamesMapToKeys) {
    // Letters match in either case: a small "a" and a capital "Z" both find their keys.
    EXPECT_EQ(KeyCodeFromName("a"), KeyCode::A);
    EXPECT_EQ(KeyCodeFromName("Z"), KeyCode::Z);
    EXPECT_EQ(KeyCodeFromName("7"), KeyCode::Alpha7);
    EXPECT_EQ(KeyCodeFromName("F11"), KeyCode::F11);
    EXPECT_EQ(KeyCodeFromName("Return"), KeyCode::Return);
    EXPECT_EQ(KeyCodeFromName("LeftArrow"), KeyCode::LeftArrow);
    // An unknown name gives None and no error, so a caller has to check for it.
    EXPECT_EQ(KeyCodeFromName("nonsense"), KeyCode::None);
}

} // namespace
} // namespace bramble
