/*
 * Connects one device to the operating system through SDL. The constructor starts video and opens
 * the window; PumpEvents then drains SDL's queue, and HandleEvent turns the events the game needs
 * into InputEvents or a quit request. Two pieces of state decide what works: videoInit_ chooses
 * between SDL and the in-memory fallbacks, and window_ can stay null even though video started.
 * The caller keeps pumping until PumpEvents returns false.
 */
#include "engine/platform/PlatformModule.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include <SDL.h>
#include <algorithm>
#include <cctype>

namespace bramble {

namespace {
// An offset from the start of a range carries over: SDLK_F3 lies 2 past SDLK_F1 and becomes the
// code 2 past KeyCode::F1. This relies on KeyCode keeping F1 to F12 consecutive. A key without a
// match gives None, which HandleEvent does not queue.
KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return KeyCode(uint16_t('a' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return KeyCode(uint16_t('0' + (k - SDLK_0)));
    if (k >= SDLK_F1 && k <= SDLK_F12) return KeyCode(uint16_t(uint16_t(KeyCode::F1) + (k - SDLK_F1)));
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Return;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_HOME:
        return KeyCode::Home;
    case SDLK_END:
        return KeyCode::End;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_RSHIFT:
        return KeyCode::RightShift;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_RCTRL:
        return KeyCode::RightControl;
    case SDLK_LALT:
        return KeyCode::LeftAlt;
    case SDLK_RALT:
        return KeyCode::RightAlt;
    default:
        return KeyCode::None;
    }
}
} // namespace

// A failure in here is logged, not thrown: the module then works without a window, and callers
// find out through HasWindow.
PlatformModule::PlatformModule(Device& device, PlatformOptions options)
    : device_(device), options_(std::move(options)) {
    if (options_.headless) return;
    // Touch screens also send SDL's synthetic mouse events; the input module does its own
    // mouse-to-touch emulation instead, and only where there is no touch screen.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        device_.GetLog().Error(Str("no window: SDL video cannot start: ", SDL_GetError()));
        return;
    }
    // Set before the window is tried, so the destructor shuts the subsystem down even if no window
    // opens.
    videoInit_ = true;
    // SDL picks the window's pixel format from these attributes when it creates the window, so
    // they must be set before open() runs.
    SetGlContextAttributes(options_.graphics);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    auto open = [&] {
        return SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(options_.width, 64), std::max(options_.height, 64),
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    };
    window_ = open();
    if (!window_ && options_.graphics == GraphicsApi::Auto) {
        // Where only an OpenGL ES driver is installed the desktop GL library does not even load.
        device_.GetLog().Warning(Str("no desktop OpenGL window (", SDL_GetError(), "); trying OpenGL ES"));
        // The first attempt left the 3.3 core attributes behind; they have to be replaced before
        // the second one. options_.graphics itself stays Auto.
        SetGlContextAttributes(GraphicsApi::GLES);
        window_ = open();
    }
    if (!window_) {
        device_.GetLog().Error(Str("no window could be opened: ", SDL_GetError()));
        return;
    }
    SDL_StartTextInput();
}

// The window has to go before the subsystem it lives in. videoInit_ is tested on its own because
// video can be running with no window.
PlatformModule::~PlatformModule() {
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The last SDL user also ends SDL's own helpers (the desktop bus connection among them).
    if (videoInit_ && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// Without video there is no queue to drain, and the result depends on the device's quit flag
// alone. A quit event handled in the loop shows in the result of the same call.
bool PlatformModule::PumpEvents() {
    if (!videoInit_) return !device_.QuitRequested();
    auto* input = device_.GetModule<InputModule>();
    if (input) input->SetPlatformHasTouch(SDL_GetNumTouchDevices() > 0);
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(e, input);
    return !device_.QuitRequested();
}

// Converts one event. input may be null, in which case quitting, closing the window and F11 still
// work.
void PlatformModule::HandleEvent(const SDL_Event& e, InputModule* input) {
    using T = InputEvent::Type;
    // The sizes start at 1 so that the scale is 1 without a window, and the minimum below keeps a
    // zero window size from becoming a division by zero.
    int winW = 1, winH = 1, fbW = 1, fbH = 1;
    if (window_) {
        SDL_GetWindowSize(window_, &winW, &winH);
        SDL_GL_GetDrawableSize(window_, &fbW, &fbH);
        winW = std::max(winW, 1);
        winH = std::max(winH, 1);
    }
    // On a 1280x720 window with a 2560x1440 framebuffer both scales are 2, so a mouse at (100, 50)
    // becomes (200, 1440 - 100) = (200, 1340).
    float sx = float(fbW) / float(winW), sy = float(fbH) / float(winH);
    // SDL counts from the top left in window points; the game uses pixels from the bottom left.
    auto toPixels = [&](float x, float y) { return Vector2{x * sx, float(fbH) - y * sy}; };
    switch (e.type) {
    case SDL_QUIT:
        device_.RequestQuit();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) device_.RequestQuit();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && input)
            input->QueueEvent({T::FocusLost, 0, {}, {}, KeyCode::None, {}});
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Holding a key gives one KeyDown; repeated characters still arrive as SDL_TEXTINPUT.
        if (e.key.repeat) break;
        KeyCode k = MapKey(e.key.keysym.sym);
        if (e.type == SDL_KEYDOWN && k == KeyCode::F11) ToggleFullscreen();
        if (input && k != KeyCode::None)
            input->QueueEvent({e.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp, 0, {}, {}, k, {}});
        break;
    }
    case SDL_TEXTINPUT:
        if (input) input->QueueEvent({T::Text, 0, {}, {}, KeyCode::None, std::string(e.text.text)});
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !input) break;
        // The movement is a difference, so it is scaled and its y negated without the framebuffer
        // height.
        input->QueueEvent({T::MouseMove,
                           0,
                           toPixels(float(e.motion.x), float(e.motion.y)),
                           {float(e.motion.xrel) * sx, -float(e.motion.yrel) * sy},
                           KeyCode::None,
                           {}});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || !input) break;
        int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                : e.button.button == SDL_BUTTON_RIGHT  ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                       : -1;
        if (b < 0) break;
        input->QueueEvent({e.type == SDL_MOUSEBUTTONDOWN ? T::MouseDown : T::MouseUp,
                           b,
                           toPixels(float(e.button.x), float(e.button.y)),
                           {},
                           KeyCode::None,
                           {}});
        break;
    }
    case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID || !input) break;
        input->QueueEvent({T::MouseWheel, 0, {}, {float(e.wheel.x), float(e.wheel.y)}, KeyCode::None, {}});
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (!input) break;
        T type = e.type == SDL_FINGERDOWN ? T::TouchDown : e.type == SDL_FINGERUP ? T::TouchUp : T::TouchMove;
        // Finger ids are 64-bit and may be large; folding keeps them stable for one touch.
        int id = int(uint64_t(e.tfinger.fingerId) & 0x7fffffff);
        // Finger positions are fractions of the window from the top left: y 0.25 on 1440 pixels
        // becomes 0.75 * 1440 = 1080 from the bottom.
        Vector2 p{e.tfinger.x * float(fbW), (1.0f - e.tfinger.y) * float(fbH)};
        input->QueueEvent({type, id, p, {}, KeyCode::None, {}});
        break;
    }
    default:
        break;
    }
}

void PlatformModule::ToggleFullscreen() {
    if (!window_) return;
    bool full = IsFullscreen();
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        device_.GetLog().Warning(Str("fullscreen toggle failed: ", SDL_GetError()));
}

// Toggling only on a difference makes repeated calls with the same value harmless.
void PlatformModule::SetFullscreen(bool fullscreen) {
    if (window_ && IsFullscreen() != fullscreen) ToggleFullscreen();
}

bool PlatformModule::IsFullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so either kind of
    // fullscreen counts.
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

std::string PlatformModule::GetClipboardText() const {
    if (!videoInit_) return clipboard_;
    // SDL hands over a buffer that the caller must release with SDL_free, hence the copy first.
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

bool PlatformModule::SetClipboardText(const std::string& text) {
    if (!videoInit_) {
        clipboard_ = text;
        return true;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        device_.GetLog().Warning(Str("clipboard not set: ", SDL_GetError()));
        return false;
    }
    return true;
}

// Accepts either scheme in upper or lower case, followed by at least one more character, up to
// 2048 bytes in total. The bare prefix fails because the length must exceed it. A space, control
// character, double quote or backslash anywhere in the text causes a refusal.
bool PlatformModule::IsOpenableUrl(std::string_view url) {
    auto startsWith = [&](std::string_view p) {
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (!startsWith("https://") && !startsWith("http://")) return false;
    if (url.size() > 2048) return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '"' || c == '\\') return false;
    }
    return true;
}

bool PlatformModule::OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        device_.GetLog().Warning(
            Str("refused to open \"", url.substr(0, 200), "\": only http and https addresses are opened"));
        return false;
    }
    // Recorded before the attempt, so it is kept even when SDL_OpenURL fails; a refused address
    // does not replace it.
    lastUrl_ = url;
    if (!videoInit_) {
        device_.GetLog().Info("open url (no browser without a window): " + url);
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        device_.GetLog().Warning(Str("could not open ", url, ": ", SDL_GetError()));
        return false;
    }
    return true;
}

void PlatformModule::Quit() {
    device_.RequestQuit();
}

} // namespace bramble
