/*
 * Runs input through the real input module into a canvas with one button, and counts the clicks
 * that come out. Frame queues a complete input state and Event a single desktop event; both then
 * step the device once, so successive calls act as successive frames. A click needs a press and a
 * later release, and the tests step on afterwards to catch a second one.
 */
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

// The canvas fed by the real input module, as scenario scripts and the desktop drive it.
class InputAdapterTest : public ::testing::Test {
protected:
    InputAdapterTest() : device(QuietOptions(dir.Path())), scope(device) {
        input = &device.AddModule<InputModule>();
        ui = &device.AddModule<UiModule>();
        GameObject* canvas = device.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* g = device.CreateObject("Sell", &canvas->transform());
        g->AddComponent<RectTransform>()->sizeDelta = {300, 150}; // 540..740 x 310..410 at 1280x720
        g->AddComponent<Image>();
        button = g->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }
    // Shutting down here ends the device's work while the whole fixture is still alive; the
    // button's listener writes to clicks through this.
    void TearDown() override { device.Shutdown(); }
    void Frame(InputFrame f) {
        input->QueueFrame(std::move(f));
        device.Step(1.0f / 60.0f);
    }
    void Event(InputEvent e) {
        input->QueueEvent(std::move(e));
        device.Step(1.0f / 60.0f);
    }

    TempDir dir;
    Device device;
    Device::Scope scope;
    InputModule* input = nullptr;
    UiModule* ui = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(InputAdapterTest, ScriptedTapOnAButtonClicksOnce) {
    InputFrame tap;
    // Finger id 3 rather than 0 shows that the UI keeps the id it was given. The point is the
    // centre of the button.
    tap.touches = {{3, {640, 360}}};
    Frame(tap);
    EXPECT_TRUE(ui->IsPointerOverUI(3));
    EXPECT_TRUE(ui->IsPointerCapturedByUI(3));
    // A frame without touches lifts the finger, which completes the click. The next one gives a
    // repeated click the chance to appear.
    Frame({});
    Frame({});
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputAdapterTest, ScriptedMouseClickClicksOnce) {
    InputFrame press;
    press.mousePosition = Vector2{640, 360};
    press.mouseButtons = 1;
    Frame(press);
    press.mouseButtons = 0;
    Frame(press);
    Frame({});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(ui->IsPointerOverUI());
}

TEST_F(InputAdapterTest, DesktopClickThatAlsoBecomesAFingerClicksOnce) {
    // With touch emulation on, one mouse press reaches the UI both as the mouse and as finger 0,
    // and the two must add up to one click.
    ASSERT_TRUE(input->EmulatingTouch());
    using T = InputEvent::Type;
    Event({T::MouseDown, 0, {640, 360}, {}, KeyCode::None, {}});
    EXPECT_TRUE(ui->IsPointerCapturedByUI(0)) << "the mouse's finger";
    Event({T::MouseUp, 0, {640, 360}, {}, KeyCode::None, {}});
    device.Step(1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputAdapterTest, TypedTextAndReturnReachTheFocusedField) {
    GameObject* g = device.CreateObject("Chat", &ui->FindCanvas()->transform());
    g->AddComponent<RectTransform>();
    auto* field = g->AddComponent<InputField>();
    std::string sent;
    field->onSubmit.AddListener([&](const std::string& s) { sent = s; });
    field->Focus();
    InputFrame typing;
    typing.text = "hello";
    Frame(typing);
    // Return comes in a frame of its own, after the text has reached the field, so the submitted
    // string is complete.
    InputFrame enter;
    enter.keysHeld = {KeyCode::Return};
    Frame(enter);
    EXPECT_EQ(sent, "hello");
}

} // namespace
} // namespace bramble::test
