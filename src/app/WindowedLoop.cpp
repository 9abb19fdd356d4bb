#include "app/WindowedLoop.h"
#include "ads/AdInstaller.h"
#include "app/AppOptions.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/platform/ContentFolder.h"
#include "engine/platform/PlatformModule.h"
#include "engine/render/RenderModule.h"
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace bramble {

namespace {
// Real-time pacing state lives in the platform module's device; this small module carries it.
class FramePacer : public DeviceModule {
public:
    uint64_t last = 0;
    bool fixedStep = false; // every frame advances the game by 1/60 s, however long it took
};
} // namespace

void InstallPresentationModules(Device& device, const AppOptions& options) {
    PlatformOptions popt;
    popt.headless = options.headless;
    popt.width = options.windowWidth;
    popt.height = options.windowHeight;
    popt.graphics = options.HasFlag("--gles") ? GraphicsApi::GLES : GraphicsApi::Auto;
    auto& platform = device.AddModule<PlatformModule>(device, popt);
    // On a desktop the mouse stays a mouse: the screens take its clicks and the camera turns at
    // the mouse rate; only a touch screen's fingers are touches.
    device.AddModule<InputModule>().emulateTouchWithMouse = false;
    bool windowed = platform.HasWindow();
    if (!options.headless && !windowed)
        device.GetLog().Error("running without a window: the picture and sound are off");
    auto& render = device.AddModule<RenderModule>(device, windowed ? &platform : nullptr);
    device.GetLog().Info("content: " + ContentFolder().string());
    std::filesystem::path materials = ContentFile("materials.json");
    if (materials.empty() || !render.LoadMaterials(materials.string()))
        device.GetLog().Warning("no materials file found; named materials will be missing");
    device.AddModule<AudioModule>(device, !windowed);
    device.AddModule<FramePacer>().fixedStep = options.HasFlag("--fixed-step");
    // Banners and the consent form are for a player's screen; a headless host shows neither.
    if (windowed) InstallAdServices(device);
}

bool PumpPlatform(Device& device, float* frameSeconds) {
    auto* platform = device.GetModule<PlatformModule>();
    auto* pacer = device.GetModule<FramePacer>();
    bool running = platform ? platform->PumpEvents() : !device.QuitRequested();
    float dt = 1.0f / 60.0f;
    if (platform && platform->HasWindow() && pacer) {
        uint64_t freq = SDL_GetPerformanceFrequency();
        // Like phones, "no target" (-1) means the platform's usual 60 frames per second.
        int target = device.GetTime().targetFrameRate > 0 ? device.GetTime().targetFrameRate : 60;
        if (pacer->last) {
            double wanted = 1.0 / double(target);
            for (;;) {
                double elapsed = double(SDL_GetPerformanceCounter() - pacer->last) / double(freq);
                if (elapsed >= wanted) break;
                double left = wanted - elapsed;
                // Sleep most of the wait, spin the last millisecond for an even beat.
                if (left > 0.002) SDL_Delay(Uint32((left - 0.001) * 1000.0));
            }
        }
        uint64_t now = SDL_GetPerformanceCounter();
        if (pacer->last) dt = float(double(now - pacer->last) / double(freq));
        pacer->last = now;
        dt = pacer->fixedStep ? 1.0f / 60.0f : std::clamp(dt, 0.0f, 0.25f);
    }
    if (frameSeconds) *frameSeconds = dt;
    return running;
}

bool WriteRequestedScreenshot(Device& device, const AppOptions& options) {
    const std::string* path = options.Extra("--screenshot");
    if (!path) return true;
    auto* render = device.GetModule<RenderModule>();
    if (!render) {
        device.GetLog().Error("--screenshot: no renderer");
        return false;
    }
    if (!render->ScreenshotToFile(*path)) return false;
    const RenderStats& stats = render->Stats();
    device.GetLog().Info(Str("screenshot written to ", *path, " (", stats.drawCalls, " draw calls, ",
                             stats.shadowDrawCalls, " shadow draw calls, ", stats.instances, " instances)"));
    return true;
}

} // namespace bramble
