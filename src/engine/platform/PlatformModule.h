#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/platform/GraphicsApi.h"
#include <string>
#include <string_view>

struct SDL_Window;
union SDL_Event;

namespace bramble {

class Device;
class InputModule;

struct PlatformOptions {
    bool headless = true;
    std::string title = "Bramblecrest";
    int width = 1280; // window size in screen points; the framebuffer is larger on high-DPI screens
    int height = 720;
    GraphicsApi graphics = GraphicsApi::Auto;
};

// The operating system side of one device: the window (resizable, high-DPI, F11 toggles
// fullscreen), the event pump that feeds the InputModule, the clipboard, opening web addresses and
// quitting. Headless (or when no window can be opened) there is no window; the clipboard is kept
// in memory and web addresses are only logged.
class PlatformModule : public DeviceModule {
public:
    PlatformModule(Device& device, PlatformOptions options);
    ~PlatformModule() override;
    PlatformModule(const PlatformModule&) = delete;
    PlatformModule& operator=(const PlatformModule&) = delete;
    int Order() const override { return -100; }

    SDL_Window* Window() const { return window_; }
    bool HasWindow() const { return window_ != nullptr; }
    // The API asked for; the renderer reports the one it got.
    GraphicsApi Graphics() const { return options_.graphics; }

    // Handles every pending system event; false once the game should quit (window closed, or a
    // quit was requested).
    bool PumpEvents();
    void ToggleFullscreen();
    void SetFullscreen(bool fullscreen);
    bool IsFullscreen() const;

    std::string GetClipboardText() const;
    bool SetClipboardText(const std::string& text);
    // Only http:// and https:// addresses without spaces or control characters are opened;
    // anything else is refused and logged.
    bool OpenURL(const std::string& url);
    static bool IsOpenableUrl(std::string_view url);
    // The last address handed to the browser (or, headless, that would have been).
    const std::string& LastOpenedUrl() const { return lastUrl_; }
    void Quit();

private:
    void HandleEvent(const SDL_Event& e, InputModule* input);

    Device& device_;
    PlatformOptions options_;
    SDL_Window* window_ = nullptr;
    bool videoInit_ = false;
    std::string clipboard_;
    std::string lastUrl_;
};

} // namespace bramble
