/*
 * Checks that copying a join code fills the clipboard and swaps the hint text, and that closing
 * the popup shrinks it before it is hidden. The hiding is done by the callback passed to the close
 * call, so the popup must stay active until that runs.
 */
#include "multiplayer/JoinCodePopup.h"
#include "engine/core/Device.h"
#include "engine/platform/PlatformModule.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/Text.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

TEST(JoinCodePopupTest, CopyPutsExactlyTheCodeOnTheClipboardAndClosingShrinksThenHides) {
    TempDir dir;
    Device device(QuietOptions(dir.Path()));
    Device::Scope scope(device);
    auto& platform = device.AddModule<PlatformModule>(device, PlatformOptions{});
    device.AddModule<TweenModule>();
    GameObject* popup = device.CreateObject("MultiplayerCodePopup");
    GameObject* hint = device.CreateObject("ClickToCopyText", &popup->transform());
    auto* text = hint->AddComponent<Text>();
    text->text = "(Click to copy)";
    device.Step(1.0f / 60.0f);

    JoinCodePopup::CopyCode(device, "K7QX2P", text);
    EXPECT_EQ(platform.GetClipboardText(), "K7QX2P");
    EXPECT_EQ(text->text, "(Copied to clipboard!)");
    EXPECT_EQ(hint->transform().LocalScale().x, 0.0f) << "the notice pops in";

    bool disabled = false;
    JoinCodePopup::CloseCodePopup(popup, [&] {
        disabled = true;
        JoinCodePopup::DisableCodePopup(popup);
    });
    // After 0.05 s the shrink must still be running; ten more frames add about 0.167 s, by which
    // time it must have ended and called back.
    device.Step(0.05f);
    EXPECT_TRUE(popup->ActiveSelf()) << "still shrinking";
    EXPECT_FALSE(disabled);
    for (int i = 0; i < 10; ++i)
        device.Step(1.0f / 60.0f);
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(popup->ActiveSelf());
}

} // namespace
} // namespace bramble::test
