/*
 * Runs a canvas through a real window and the real renderer, saves a screenshot and checks its
 * pixels. The platform module opens the window, the render module draws into it, and the interface
 * module supplies the canvas. The single test runs once for each graphics API in the list, and
 * skips where no display, window or context can be had.
 */
#include "support/BothApis.h"
#include "support/XServer.h"
#include "engine/core/Device.h"
#include "engine/platform/PlatformModule.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

// The whole way a player sees it: a real window, the renderer's frame, the canvas drawn by its
// overlay pass, read back through the renderer's own screenshot.
class RenderPipelineTest : public ::testing::TestWithParam<GraphicsApi> {};

TEST_P(RenderPipelineTest, CanvasDrawsOverTheSceneThroughTheRenderer) {
    XServer x;
    if (!x.Available()) GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb could not be started";
    // Declared before the device, so it is destroyed after it and the folder outlives the modules.
    TempDir dir;
    Device device(QuietOptions(dir.Path()));
    Device::Scope scope(device);
    PlatformOptions po;
    po.headless = false;
    po.graphics = GetParam();
    auto& platform = device.AddModule<PlatformModule>(device, po);
    if (!platform.HasWindow()) GTEST_SKIP() << "no window could be opened on the X server";
    auto& render = device.AddModule<RenderModule>(device, &platform, false);
    if (!render.HasGL()) GTEST_SKIP() << "no " << GraphicsApiName(GetParam()) << " context on the X server";
    // A context of the other API must fail here instead of passing under the wrong name.
    ASSERT_EQ(render.Api(), GetParam());
    auto& ui = device.AddModule<UiModule>();

    GameObject* canvasObject = device.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    GameObject* money = device.CreateObject("MoneyPanel", &canvasObject->transform());
    auto* panelRect = money->AddComponent<RectTransform>();
    // The offset below is then counted from the top-left corner of the screen: 40 units in and 40
    // down.
    panelRect->AnchorAt({0, 1}); // top-left corner
    panelRect->anchoredPosition = {40, -40};
    panelRect->sizeDelta = {600, 150};
    money->AddComponent<Image>()->color = Color(0.1f, 0.6f, 0.2f, 1);
    GameObject* label = device.CreateObject("MoneyText", &money->transform());
    auto* labelRect = label->AddComponent<RectTransform>();
    labelRect->Stretch();
    auto* text = label->AddComponent<Text>();
    text->text = "$ 1,250";
    text->fontSize = 90;
    text->alignment = TextAlignment::MiddleCenter;

    device.Step(1.0f / 60.0f);
    device.Step(1.0f / 60.0f);
    std::string path = (dir.Path() / "ui.png").string();
    ASSERT_TRUE(render.ScreenshotToFile(path));
    std::string error;
    auto shot = UiTexture::LoadFile(path, &error);
    ASSERT_TRUE(shot) << error;
    // Screenshot and interface must agree in size, since interface coordinates are used below as
    // pixel indices.
    ASSERT_EQ(shot->Width(), int(ui.ScreenSize().x));
    // Reads four bytes per pixel and drops alpha. Callers pass y as the interface counts it,
    // upwards, so row 0 has to be the bottom of the screen.
    auto at = [&](int px, int py) {
        const uint8_t* p = &shot->Pixels()[(size_t(py) * size_t(shot->Width()) + size_t(px)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    UiRect panel = panelRect->ScreenRect();
    float s = ui.FindCanvas()->ScaleFactor();
    EXPECT_NEAR(panel.x, 40 * s, 0.5f);
    EXPECT_NEAR(panel.y + panel.height, ui.ScreenSize().y - 40 * s, 0.5f);
    // Panel colour at its corner, scene colour just outside it, white glyphs inside it.
    auto corner = at(int(panel.x) + 4, int(panel.y) + 4);
    // The panel colour in bytes: 0.1 * 255 = 25.5, 0.6 * 255 = 153 and 0.2 * 255 = 51, with a
    // little room for rounding.
    EXPECT_NEAR(corner[0], 26, 3);
    EXPECT_NEAR(corner[1], 153, 3);
    EXPECT_NEAR(corner[2], 51, 3);
    EXPECT_NE(at(int(panel.x + panel.width) + 6, int(panel.y) + 4), corner);
    int white = 0;
    for (int py = int(panel.y); py < int(panel.y + panel.height); ++py)
        for (int px = int(panel.x); px < int(panel.x + panel.width); ++px) {
            auto c = at(px, py);
            // The panel's own green stays near 153 and its red near 26, so only glyph pixels pass
            // 200 in all three channels.
            if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++white;
        }
    EXPECT_GT(white, 1000);
}

INSTANTIATE_TEST_SUITE_P(Api, RenderPipelineTest, kBothApis, ApiName);

} // namespace
} // namespace bramble::test
