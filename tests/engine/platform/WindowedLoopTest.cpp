/*
 * Runs the application's frame loop from module installation to shutdown, once headless and once
 * in a real window. Each test builds a Device, installs the presentation modules on it, then
 * alternates PumpPlatform, which supplies the frame time and reports whether to go on, with
 * Device::Step. Screenshot requests travel in AppOptions::extra and are served by
 * WriteRequestedScreenshot after frames have been stepped. The windowed test skips itself where no
 * X server or OpenGL window can be had.
 */
#include "app/WindowedLoop.h"
#include "app/AppOptions.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/platform/PlatformModule.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "support/XServer.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace bramble {
namespace {

DeviceOptions Options(bool headless) {
    DeviceOptions o;
    o.name = "loop";
    o.dataDir = std::filesystem::temp_directory_path() / "bramble-loop-test";
    o.echoLog = false;
    o.logToDataFolder = false;
    o.headless = headless;
    o.seed = 3;
    return o;
}

TEST(WindowedLoopTest, HeadlessInstallGivesEveryModuleWithoutADevice) {
    Device device(Options(true));
    AppOptions app;
    app.headless = true;
    InstallPresentationModules(device, app);
    ASSERT_TRUE(device.GetModule<PlatformModule>());
    ASSERT_TRUE(device.GetModule<InputModule>());
    ASSERT_TRUE(device.GetModule<AudioModule>());
    auto* render = device.GetModule<RenderModule>();
    ASSERT_TRUE(render);
    EXPECT_FALSE(device.GetModule<PlatformModule>()->HasWindow());
    EXPECT_FALSE(render->HasGL());
    EXPECT_FALSE(device.GetModule<AudioModule>()->HasDevice());
    EXPECT_EQ(render->ScreenWidth(), 1280);
    EXPECT_EQ(render->ScreenHeight(), 720);
    EXPECT_TRUE(render->Materials().Get("Materials/Wood")) << "the content materials are loaded";

    float dt = 0;
    EXPECT_TRUE(PumpPlatform(device, &dt));
    EXPECT_FLOAT_EQ(dt, 1.0f / 60.0f);
    device.Step(dt);
    EXPECT_TRUE(WriteRequestedScreenshot(device, app)) << "nothing asked, nothing to do";
    // The same AppOptions object succeeded a moment ago, so the request is looked up at call time
    // and not remembered from installation.
    app.extra.emplace_back("--screenshot",
                           (std::filesystem::temp_directory_path() / "bramble-never.png").string());
    EXPECT_FALSE(WriteRequestedScreenshot(device, app)) << "there is no picture headless";
    device.RequestQuit();
    EXPECT_FALSE(PumpPlatform(device, &dt));
}

TEST(WindowedLoopTest, WindowedRunPacesFramesAndWritesTheScreenshot) {
    test::XServer x;
    if (!x.Available()) GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb could not be started";
    auto shot =
        std::filesystem::temp_directory_path() / ("bramble-loop-" + std::to_string(getpid()) + ".png");
    {
        // This scope destroys the device before the file is measured and removed below.
        Device device(Options(false));
        AppOptions app;
        app.extra.emplace_back("--screenshot", shot.string());
        InstallPresentationModules(device, app);
        if (!device.GetModule<RenderModule>()->HasGL()) GTEST_SKIP() << "no OpenGL window on this display";
        GameObject* cam = device.CreateObject("Main Camera");
        cam->transform().SetPosition({0, 1, -5});
        cam->AddComponent<Camera>();
        device.CreateObject("Crate")->AddComponent<MeshRenderer>(MeshBuilder::Box(), nullptr);
        device.GetTime().targetFrameRate = 30;
        float dt = 0, total = 0;
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(PumpPlatform(device, &dt));
            // The first dt has no earlier paced frame behind it, so total covers the five
            // intervals between six frames.
            if (i > 0) total += dt;
            device.Step(dt);
        }
        // Five frames at 30 per second last 0.167 s; the factor 0.9 allows for timer jitter, so
        // anything above 0.15 s passes.
        EXPECT_GT(total, 5 * (1.0f / 30.0f) * 0.9f) << "frames come no faster than the target rate";
        EXPECT_TRUE(WriteRequestedScreenshot(device, app));
    }
    EXPECT_GT(std::filesystem::file_size(shot), 100u);
    std::filesystem::remove(shot);
}

} // namespace
} // namespace bramble
