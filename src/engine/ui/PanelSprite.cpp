#include "engine/ui/PanelSprite.h"
#include <algorithm>
#include <cmath>

namespace bramble::PanelSprite {

namespace {

// Where the panel itself lies in the texture: room below for the shadow, a texel around it.
constexpr float kLeft = 2, kRight = kSize - 2, kBottom = 2 + kShadowDrop + 2, kTop = kSize - 1;

// Signed distance from a point to the rounded panel shape, negative inside.
float Distance(float x, float y) {
    float cx = std::clamp(x, kLeft + kRadius, kRight - kRadius);
    float cy = std::clamp(y, kBottom + kRadius, kTop - kRadius);
    return std::hypot(x - cx, y - cy) - float(kRadius);
}

} // namespace

std::shared_ptr<UiTexture> MakeTexture() {
    auto tex = std::make_shared<UiTexture>(kSize, kSize);
    auto& px = tex->Pixels();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            float d = Distance(fx, fy);
            float panel = std::clamp(0.5f - d, 0.0f, 1.0f);
            // The rim darkens the outer kRim texels of the panel, blended over one texel.
            float shade = 1.0f - 0.22f * std::clamp(d + float(kRim) + 0.5f, 0.0f, 1.0f);
            float shadowDistance = Distance(fx, fy + float(kShadowDrop));
            float shadow = 0.32f * std::clamp(1.0f - (shadowDistance + 1.0f) / 4.0f, 0.0f, 1.0f);
            float alpha = panel + shadow * (1.0f - panel);
            float value = alpha > 0 ? shade * panel / alpha : 0.0f;
            size_t i = size_t(y * kSize + x) * 4;
            px[i] = px[i + 1] = px[i + 2] = uint8_t(std::lround(value * 255.0f));
            px[i + 3] = uint8_t(std::lround(alpha * 255.0f));
        }
    tex->MarkChanged();
    return tex;
}

UiSprite Rounded() {
    thread_local std::shared_ptr<UiTexture> texture;
    if (!texture) texture = MakeTexture();
    constexpr float side = kRadius + 4;
    return UiSprite::Sliced(texture, {side, kBottom + kRadius + 1, side, kSize - kTop + kRadius + 1});
}

UiSprite Pointer() {
    thread_local std::shared_ptr<UiTexture> texture;
    if (!texture) {
        constexpr int kW = 32, kH = 20;
        texture = std::make_shared<UiTexture>(kW, kH);
        auto& px = texture->Pixels();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Rows run bottom to top: the tip is at the bottom, the base along the top.
                float fy = (float(y) + 0.5f) / float(kH);
                float half = fy * float(kW) * 0.5f;
                float edge = half - std::fabs(float(x) + 0.5f - float(kW) * 0.5f);
                size_t i = size_t(y * kW + x) * 4;
                px[i] = px[i + 1] = px[i + 2] = 255;
                px[i + 3] = uint8_t(std::lround(std::clamp(edge + 0.5f, 0.0f, 1.0f) * 255.0f));
            }
        texture->MarkChanged();
    }
    UiSprite s;
    s.texture = texture;
    return s;
}

} // namespace bramble::PanelSprite
