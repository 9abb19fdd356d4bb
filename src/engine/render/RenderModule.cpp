/*
 * Runs the drawing side of a device each frame and holds the component lists. OnRender draws the
 * scene, then the overlays, handles the screenshot key and presents. gl_ is the switch: while it
 * is null, drawing and read-back calls return early and the size stays at the headless default.
 */
#include "engine/render/RenderModule.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/platform/PlatformModule.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Light.h"
#include <chrono>
#include <ctime>

namespace bramble {

RenderModule::RenderModule(Device& device, PlatformModule* platform, bool vsync)
    : device_(device), platform_(platform),
      materials_([&device](const std::string& l) { device.GetLog().Warning(l); }) {
    defaultMaterial_ = std::make_shared<Material>();
    defaultMaterial_->name = "Default";
    defaultMaterial_->color = {0.8f, 0.8f, 0.8f, 1};
    if (platform_ && platform_->Window()) {
        gl_ = GlRenderer::Create(platform_->Window(), platform_->Graphics(), vsync, device.GetLog());
        if (!gl_)
            device.GetLog().Error("renderer: no usable OpenGL; nothing will be drawn");
        else
            gl_->DrawableSize(width_, height_);
    }
}

// Defined here because the header only forward-declares GlRenderer, and unique_ptr needs the
// complete type to delete it.
RenderModule::~RenderModule() = default;

std::optional<GraphicsApi> RenderModule::Api() const {
    if (!gl_) return std::nullopt;
    return gl_->Api();
}

Light* RenderModule::Sun() const {
    // Follows registration order, skipping lights that aren't active and enabled.
    for (Light* l : lights_)
        if (l->IsActiveAndEnabled()) return l;
    return nullptr;
}

void RenderModule::OnRender(Device& device) {
    if (!gl_) return;
    int w = 0, h = 0;
    gl_->DrawableSize(w, h);
    // A minimised window reports 0x0; keep the last size and skip drawing.
    if (w <= 0 || h <= 0) return;
    width_ = w;
    height_ = h;
    stats_ = RenderStats();
    gl_->RenderFrame(*this, device, w, h, stats_);
    for (auto& pass : overlays_) {
        // Done before each pass, so state set by one overlay doesn't leak into the next.
        gl_->ResetStateForOverlay();
        pass(w, h);
    }
    // Set before the key check, or a screenshot on the very first frame would be refused. That
    // check follows the overlays, so the image includes them.
    drewFrame_ = true;
    TakeKeyScreenshot(device);
    gl_->Present();
}

void RenderModule::SetVsync(bool vsync) {
    if (gl_) gl_->SetVsync(vsync);
}

void RenderModule::TakeKeyScreenshot(Device& device) {
    auto* input = device.GetModule<InputModule>();
    if (!input || !input->GetKeyDown(screenshotKey)) return;
    std::time_t t = std::chrono::system_clock::to_time_t(device.UtcNow());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char name[64];
    // A four-digit year gives 30 characters plus the terminator, well within the 64 bytes.
    std::strftime(name, sizeof name, "screenshot-%Y%m%d-%H%M%S.png", &tm);
    std::string path = device.Data().File(name).string();
    // Failures are logged inside ScreenshotToFile, so only success is reported here.
    if (ScreenshotToFile(path)) device.GetLog().Info("screenshot saved to " + path);
}

bool RenderModule::ReadTexture(const Texture& target, std::vector<uint8_t>& rgba, int& width, int& height) {
    // The gl_ test comes first, so the read is never attempted headless.
    return gl_ && target.IsRenderTarget() && gl_->ReadTarget(target, rgba, width, height);
}

bool RenderModule::ScreenshotToFile(const std::string& path) {
    if (!gl_) {
        device_.GetLog().Warning("screenshot refused: nothing is drawn without a window");
        return false;
    }
    if (!drewFrame_) {
        device_.GetLog().Warning("screenshot refused: no frame has been drawn yet");
        return false;
    }
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!gl_->ReadFrame(rgba, w, h)) {
        device_.GetLog().Error("screenshot failed: the frame could not be read back");
        return false;
    }
    std::string error;
    if (!WritePng(path, w, h, rgba, error)) {
        device_.GetLog().Error("screenshot failed: " + error);
        return false;
    }
    return true;
}

void RenderModule::OnShutdown(Device&) {
    // Lets go of whatever the passes captured now, not when the module is destroyed.
    overlays_.clear();
}

} // namespace bramble
