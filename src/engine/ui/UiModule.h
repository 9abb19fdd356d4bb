#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/core/Object.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiFontLibrary.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiRect.h"
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace bramble {

class Canvas;
class Graphic;
class InputField;
class Selectable;
class UiRenderer;

struct UiModuleOptions {
    std::filesystem::path regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Used when no renderer tells the window's size (headless runs).
    int screenWidth = 1280;
    int screenHeight = 720;
};

// The screen canvases of a device: lays out every canvas each frame (headless too), routes
// presses, taps and typing to the elements, answers the pointer-over-interface questions, and,
// when a renderer with GL is attached, draws the canvases over the 3D scene.
class UiModule : public DeviceModule {
public:
    explicit UiModule(UiModuleOptions options = {});
    ~UiModule() override;

    // The player's interface size: every screen canvas is scaled by it on top of its fit.
    float interfaceScale = 1.0f;

    int Order() const override { return 50; } // after the input module has read the frame
    void OnFrameStart(Device& device) override;
    void OnRender(Device& device) override;
    void OnShutdown(Device&) override;

    // Where each frame's input comes from; without one it is read from the device's InputModule.
    void SetInputSource(std::function<UiInputFrame()> source) { inputSource_ = std::move(source); }
    void SetScreenSize(int width, int height);
    Vector2 ScreenSize() const;
    // The safe area of the screen: what the platform reports (SetSafeArea), else the phone-shape
    // guess of UiInsets::ForPhoneShape.
    void SetSafeArea(UiInsets insets) { safeArea_ = insets; }
    UiInsets SafeArea() const;

    // The canvas on the object with that name ("Canvas" is the game's main one).
    Canvas* FindCanvas(std::string_view name = "Canvas") const;
    // Lays out every canvas now, for code that builds a panel and measures it in the same frame.
    void LayoutNow();

    // The mouse pointer is over an element that takes pointer tests.
    bool IsPointerOverUI() const { return IsPointerOverUI(kUiMousePointerId); }
    // That finger (or the mouse, for -1) is over an element this frame.
    bool IsPointerOverUI(int pointerId) const;
    // The press of that finger (or the mouse) started on an element: world code ignores it until
    // it ends, even after it slides off the element.
    bool IsPointerCapturedByUI(int pointerId) const;
    bool IsScreenPointOverUI(Vector2 screenPoint) const { return RaycastTop(screenPoint) != nullptr; }
    // The topmost element under the point, and all of them top to bottom; fallback areas come
    // after every other element.
    Graphic* RaycastTop(Vector2 screenPoint) const;
    std::vector<Graphic*> RaycastAll(Vector2 screenPoint) const;

    InputField* FocusedField() const { return focused_.Get(); }
    // Moves focus; the field that had it ends its edit (onEndEdit) when notifyOld is set.
    void SetFocus(InputField* field, bool notifyOld = true);

    // Builds this frame's triangles from the current layout; the GL pass draws the same list.
    const UiDrawList& BuildDrawList();
    // Draws the list with the GL context current; the renderer's overlay pass calls it.
    void DrawOverlay(int framebufferWidth, int framebufferHeight);

    UiFontLibrary& Fonts() { return fonts_; }
    void RegisterCanvas(Canvas* canvas);
    void UnregisterCanvas(Canvas* canvas);
    // The enabled canvases, nested ones too, in no particular order: a cheap way to the screen's
    // elements without walking the scene.
    const std::vector<Canvas*>& Canvases() const { return canvases_; }

private:
    struct PointerState {
        int id = 0;
        Vector2 position;
        bool held = false;
        bool captured = false;
        bool over = false;
        bool seen = false;
        Ref<Selectable> pressed;
    };
    void ConnectRenderer(Device& device);
    std::vector<Canvas*> RootCanvases() const;
    // Hits of one kind (fallback areas or the others), top to bottom; stops at the first if asked.
    void Raycast(Vector2 p, bool fallbacks, bool firstOnly, std::vector<Graphic*>& hits) const;
    void ProcessInput(const UiInputFrame& input);
    PointerState& StateOf(int id);
    const PointerState* FindState(int id) const;
    void Press(PointerState& s, const UiPointer& p);
    void Release(PointerState& s, const UiPointer& p, bool canceled);
    Selectable* HandlerFor(Graphic* hit) const;

    UiModuleOptions options_;
    Device* device_ = nullptr;
    UiFontLibrary fonts_;
    std::function<UiInputFrame()> inputSource_;
    std::vector<Canvas*> canvases_;
    std::vector<PointerState> pointers_;
    Ref<InputField> focused_;
    UiDrawList drawList_;
    std::unique_ptr<UiRenderer> renderer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool rendererConnected_ = false;
    bool fontsLoaded_ = false;
    std::optional<UiInsets> safeArea_;
};

} // namespace bramble
