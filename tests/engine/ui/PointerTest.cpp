/*
 * Plays fingers and a mouse against a small interface and checks who gets each press. Input is set
 * first and takes effect at the next step, after which the tests read hover, capture and the
 * counted button events. Hover follows where a pointer is now, while capture is decided where the
 * press began and lasts through the frame of the lift. Other tests cover nested handlers, disabled
 * buttons, toggles, handlers that destroy their own panel, and areas that take a press only when
 * no other element is hit.
 */
#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"

namespace bramble::test {
namespace {

// At 1280x720 the canvas scale is 2/3: the 300-unit panel covers x 540..740, y 260..460 and the
// 90-unit button in its middle covers x 610..670, y 330..390.
class PointerTest : public UiFixture {
protected:
    // The final step lays the elements out before a test sends its first press.
    PointerTest() {
        ui->SetScreenSize(1280, 720);
        panel = MakeImage(nullptr, "Panel", {0, 0}, {300, 300});
        Image* face = MakeImage(&panel->transform(), "Button", {0, 0}, {90, 90});
        button = face->gameObject().AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
        button->onPointerDown.AddListener([this] { ++downs; });
        button->onPointerUp.AddListener([this] { ++ups; });
        Step();
    }
    // Screen pixels, not canvas units. The second point lies inside the panel but left of and
    // below the button.
    static constexpr Vector2 kOnButton{640, 360};
    static constexpr Vector2 kOnPanelOnly{560, 280};
    static constexpr Vector2 kInTheWorld{100, 100};

    Image* panel = nullptr;
    Button* button = nullptr;
    int clicks = 0, downs = 0, ups = 0;
};

TEST_F(PointerTest, OverUiIsAnsweredPerFingerAndForTheMouse) {
    // The centre falls at 640 - 500 * 2/3 = 306.7 pixels, which is why finger 2 presses at x 306.
    Image* hint = MakeImage(nullptr, "Hint", {-500, 0}, {100, 100});
    hint->raycastTarget = false; // decoration only: the world stays reachable through it
    Press(0, kOnButton);
    Press(1, kOnPanelOnly);
    Press(2, {306, 360}); // on the hint
    Press(3, kInTheWorld);
    input.hasMouse = true;
    input.mousePosition = kOnPanelOnly;
    Step();
    EXPECT_TRUE(ui->IsPointerOverUI(0));
    EXPECT_TRUE(ui->IsPointerOverUI(1));
    EXPECT_FALSE(ui->IsPointerOverUI(2));
    EXPECT_FALSE(ui->IsPointerOverUI(3));
    EXPECT_FALSE(ui->IsPointerOverUI(7)) << "no such finger";
    // Without an argument the question is about the mouse, the same as passing the mouse's own id.
    EXPECT_TRUE(ui->IsPointerOverUI());
    EXPECT_TRUE(ui->IsPointerOverUI(kUiMousePointerId));

    input.mousePosition = kInTheWorld;
    // Fingers 1 and 3 change places between interface and world while held, so the answer has to
    // follow the position and not the place of the press.
    Move(1, kInTheWorld);
    Move(3, kOnButton);
    Release(0, kOnButton);
    Step();
    EXPECT_FALSE(ui->IsPointerOverUI());
    EXPECT_FALSE(ui->IsPointerOverUI(1));
    EXPECT_TRUE(ui->IsPointerOverUI(3));
    EXPECT_TRUE(ui->IsPointerOverUI(0)) << "the finger lifting this frame is still there";
    Step();
    EXPECT_FALSE(ui->IsPointerOverUI(0)) << "gone once lifted";
}

TEST_F(PointerTest, ButtonFiresOncePerTap) {
    Press(0, kOnButton);
    Step(5);
    EXPECT_EQ(clicks, 0) << "a press alone is not a tap";
    Release(0, kOnButton);
    Step(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    // Mouse clicks count the same way, down and up in one frame included.
    input.hasMouse = true;
    input.mousePosition = kOnButton;
    input.mouseDown = true;
    Step();
    input.mouseUp = true;
    Step(3);
    input.mouseDown = input.mouseUp = true;
    Step(3);
    // One finger tap and two mouse clicks, the second of them pressed and released within a single
    // frame.
    EXPECT_EQ(clicks, 3);
    // Two fingers tapping at once are two taps.
    Press(4, kOnButton);
    // A different spot, still inside the button's x 610..670 and y 330..390.
    Press(5, {650, 350});
    Step();
    Release(4, kOnButton);
    Release(5, {650, 350});
    Step();
    EXPECT_EQ(clicks, 5);
}

TEST_F(PointerTest, PressThatStartsOnAButtonAndLeavesItNeverReachesTheWorld) {
    Press(0, kOnButton);
    Step();
    EXPECT_TRUE(ui->IsPointerCapturedByUI(0));
    Move(0, kInTheWorld);
    Step(3);
    EXPECT_FALSE(ui->IsPointerOverUI(0));
    EXPECT_TRUE(ui->IsPointerCapturedByUI(0)) << "slid off the button, still the interface's";
    Release(0, kInTheWorld);
    Step();
    // A click needs the lift to happen on the button as well.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ups, 1) << "the handle still hears the press end";
    EXPECT_TRUE(ui->IsPointerCapturedByUI(0)) << "the lift belongs to the interface too";
    Step();
    EXPECT_FALSE(ui->IsPointerCapturedByUI(0));
}

TEST_F(PointerTest, PressThatStartsInTheWorldStaysWithTheWorld) {
    Press(0, kInTheWorld);
    Step();
    EXPECT_FALSE(ui->IsPointerCapturedByUI(0));
    Move(0, kOnButton);
    Step();
    // Over and captured are separate answers: the finger is on the button now, but its press began
    // in the world.
    EXPECT_TRUE(ui->IsPointerOverUI(0));
    EXPECT_FALSE(ui->IsPointerCapturedByUI(0));
    Release(0, kOnButton);
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(downs, 0);
}

TEST_F(PointerTest, PressOnAChildGraphicGoesToTheHandlerAbove) {
    // A move handle with an icon inside: the icon takes the hit, the handle gets the press.
    Image* handleFace = MakeImage(nullptr, "MoveHandle", {-600, 0}, {120, 120});
    auto* handle = handleFace->gameObject().AddComponent<Selectable>();
    // The icon covers x 220..260 and the handle x 200..280, so the press at 240 lands on the icon,
    // which has no handler of its own.
    MakeImage(&handleFace->transform(), "Arrows", {0, 0}, {60, 60});
    bool holding = false;
    handle->onPointerDown.AddListener([&] { holding = true; });
    handle->onPointerUp.AddListener([&] { holding = false; });
    Step();
    Vector2 onHandle{240, 360};
    Press(2, onHandle);
    Step();
    EXPECT_TRUE(holding);
    // Far outside the handle: the hold must last until the lift, wherever the finger goes.
    Move(2, {900, 100});
    Step();
    EXPECT_TRUE(holding);
    Release(2, {900, 100});
    Step();
    EXPECT_FALSE(holding);
}

TEST_F(PointerTest, DisabledButtonBlocksThePressButDoesNothing) {
    button->interactable = false;
    Press(0, kOnButton);
    Step();
    Release(0, kOnButton);
    Step();
    EXPECT_EQ(clicks + downs + ups, 0);
    // The press still counts as the interface's, so it does not fall through to the world behind a
    // disabled button.
    EXPECT_TRUE(ui->IsPointerCapturedByUI(0));
}

TEST_F(PointerTest, ToggleFlipsOnTapAndShowsItsCheckMark) {
    Image* box = MakeImage(nullptr, "SfxToggle", {600, 0}, {80, 80});
    auto* toggle = box->gameObject().AddComponent<Toggle>();
    Image* check = MakeImage(&box->transform(), "Check", {0, 0}, {40, 40});
    toggle->graphic = check;
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    Step();
    EXPECT_FALSE(check->Enabled());
    // 600 units right of the centre are 400 pixels: 640 + 400 = 1040.
    Vector2 onToggle{1040, 360};
    for (int i = 0; i < 2; ++i) {
        Press(0, onToggle);
        Step();
        Release(0, onToggle);
        Step();
    }
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // Changes the state and the check mark but calls no listener, so the list keeps its two
    // entries.
    toggle->SetIsOnWithoutNotify(true);
    Step();
    EXPECT_TRUE(check->Enabled());
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(PointerTest, ClickHandlerMayDestroyItsOwnPanel) {
    // Runs after the counting listener from the constructor. The panel and button pointers must
    // not be used once this has run.
    button->onClick.AddListener([this] { device.Destroy(&panel->gameObject()); });
    Press(0, kOnButton);
    Step();
    Release(0, kOnButton);
    Step(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui->RaycastTop(kOnButton), nullptr);
}

TEST_F(PointerTest, AFallbackAreaDrawnOverAButtonTakesOnlyPressesThatHitNothingElse) {
    // An invisible touch pad over the lower half of the screen, drawn after (above) the button.
    Image* pad = MakeImage(nullptr, "Pad", {0, -240}, {1920, 600}, {0, 0, 0, 0}); // y 0..400 px
    pad->raycastFallback = true;
    Step();
    const Vector2 onPadOnly{200, 100};
    EXPECT_EQ(ui->RaycastTop(kOnButton), button->GetComponent<Image>());
    // This point has y 280, inside the pad's 0..400 too, so even a plain panel wins over a
    // fallback drawn above it.
    EXPECT_EQ(ui->RaycastTop(kOnPanelOnly), panel);
    EXPECT_EQ(ui->RaycastTop(onPadOnly), pad);
    std::vector<Graphic*> all = ui->RaycastAll(kOnButton);
    // The button's face, the panel and the pad all cover this point.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.back(), pad) << "fallbacks come after every other element";

    Press(0, kOnButton);
    Press(1, onPadOnly);
    Step();
    // Two fingers went down in the same frame, but only the one on the button may reach it.
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(ui->IsPointerOverUI(1)) << "the pad's presses still belong to the interface";
    Release(0, kOnButton);
    Release(1, onPadOnly);
    Step();
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace bramble::test
