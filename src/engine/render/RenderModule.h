#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/input/KeyCode.h"
#include "engine/platform/GraphicsApi.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/RenderSettings.h"
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

class Camera;
class Device;
class GlRenderer;
class Light;
class LineRenderer;
class MeshRenderer;
class Outline;
class ParticleBurst;
class PlatformModule;
class Texture;

// Draws the world. With a platform window it owns the GL context and, every frame in OnRender,
// draws each active camera (render-texture cameras first, then screen cameras by depth), the
// overlay passes (screen UI), takes a requested screenshot and presents. Without one (headless)
// the same components register here and do their maths, and nothing is drawn.
class RenderModule : public DeviceModule {
public:
    static constexpr int kHeadlessWidth = 1280;
    static constexpr int kHeadlessHeight = 720;
    using OverlayPass = std::function<void(int fbWidth, int fbHeight)>;

    // Headless when platform is null or has no window, or when neither an OpenGL 3.3 core nor (where
    // the platform allows it) an OpenGL ES 3.0 context can be made.
    RenderModule(Device& device, PlatformModule* platform = nullptr, bool vsync = true);
    ~RenderModule() override;
    int Order() const override { return 100; }
    void OnRender(Device& device) override;
    void OnShutdown(Device& device) override;

    bool HasGL() const { return gl_ != nullptr; }
    // DesktopGL or GLES once a context is made; nothing headless.
    std::optional<GraphicsApi> Api() const;
    // The framebuffer size in pixels (high-DPI aware); 1280x720 headless.
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }

    // Runs after the 3D scene of every frame with the frame's framebuffer bound and the viewport
    // set to it: draw into the bound framebuffer (never bind framebuffer 0). GL state is reset
    // by the renderer before the next frame. Never called headless.
    void AddOverlayPass(OverlayPass pass) { overlays_.push_back(std::move(pass)); }
    // Writes the last drawn frame (scene and overlays) as a PNG. False (logged) headless or when
    // the file cannot be written.
    bool ScreenshotToFile(const std::string& path);
    // The pixels a camera last drew into a render texture (RGBA, rows bottom to top). False
    // headless or before any camera drew into it.
    bool ReadTexture(const Texture& target, std::vector<uint8_t>& rgba, int& width, int& height);
    // The key that saves a screenshot into the data folder.
    KeyCode screenshotKey = KeyCode::F12;
    // Waits for the display's refresh (adaptive where offered) or not; nothing headless.
    void SetVsync(bool vsync);

    RenderSettings& Settings() { return settings_; }
    const RenderStats& Stats() const { return stats_; }
    MaterialLibrary& Materials() { return materials_; }
    // Loads content/materials.json (or another file) into the library.
    bool LoadMaterials(const std::string& path) { return materials_.LoadFile(path); }
    const std::shared_ptr<Material>& DefaultMaterial() const { return defaultMaterial_; }

    void Register(Camera* c) { Add(cameras_, c); }
    void Unregister(Camera* c) { Remove(cameras_, c); }
    void Register(MeshRenderer* r) { Add(renderers_, r); }
    void Unregister(MeshRenderer* r) { Remove(renderers_, r); }
    void Register(Light* l) { Add(lights_, l); }
    void Unregister(Light* l) { Remove(lights_, l); }
    void Register(LineRenderer* l) { Add(lines_, l); }
    void Unregister(LineRenderer* l) { Remove(lines_, l); }
    void Register(Outline* o) { Add(outlines_, o); }
    void Unregister(Outline* o) { Remove(outlines_, o); }
    void Register(ParticleBurst* p) { Add(particles_, p); }
    void Unregister(ParticleBurst* p) { Remove(particles_, p); }

    const std::vector<Camera*>& Cameras() const { return cameras_; }
    const std::vector<MeshRenderer*>& Renderers() const { return renderers_; }
    const std::vector<LineRenderer*>& Lines() const { return lines_; }
    const std::vector<Outline*>& Outlines() const { return outlines_; }
    const std::vector<ParticleBurst*>& ParticleBursts() const { return particles_; }
    // The first enabled light: the sun.
    Light* Sun() const;

private:
    template <class T> static void Add(std::vector<T*>& v, T* p) {
        if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
    }
    template <class T> static void Remove(std::vector<T*>& v, T* p) {
        auto it = std::find(v.begin(), v.end(), p);
        if (it != v.end()) v.erase(it);
    }
    void TakeKeyScreenshot(Device& device);


    Device& device_;
    PlatformModule* platform_;
    std::unique_ptr<GlRenderer> gl_;
    int width_ = kHeadlessWidth, height_ = kHeadlessHeight;
    bool drewFrame_ = false;
    RenderSettings settings_;
    RenderStats stats_;
    MaterialLibrary materials_;
    std::shared_ptr<Material> defaultMaterial_;
    std::vector<OverlayPass> overlays_;
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Light*> lights_;
    std::vector<LineRenderer*> lines_;
    std::vector<Outline*> outlines_;
    std::vector<ParticleBurst*> particles_;
};

} // namespace bramble
