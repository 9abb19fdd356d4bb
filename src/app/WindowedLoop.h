#pragma once

namespace bramble {

struct AppOptions;
class Device;

// Adds the presentation modules to a device: PlatformModule, InputModule, RenderModule (with the
// materials from content/materials.json) and AudioModule. With options.headless they are the
// headless variants (no window, no GL, no audio device, 1280x720 virtual screen). When a window
// cannot be opened the same headless variants are used and the failure is logged.
void InstallPresentationModules(Device& device, const AppOptions& options);

// Call once before every device.Step(). Handles the pending window and input events (closing the
// window requests quit) and, with a window, waits so frames come at Time::targetFrameRate (60 when
// it is <= 0; vsync may pace on its own). Returns false when the game should stop. When
// frameSeconds is given it receives the real time since the previous call (1/60 on the first
// call and always when headless), clamped to 0.25 s, to pass to device.Step().
bool PumpPlatform(Device& device, float* frameSeconds = nullptr);

// At the end of a run: when --screenshot FILE was given, writes the last frame there. True when
// nothing was asked or the picture was written; false (logged) otherwise, e.g. headless.
bool WriteRequestedScreenshot(Device& device, const AppOptions& options);

} // namespace bramble
