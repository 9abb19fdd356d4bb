#pragma once
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/render/Texture.h"
#include <memory>
#include <string>

namespace bramble {

enum RenderQueue : int { kQueueOpaque = 2000, kQueueTransparent = 3000 };

// How a surface looks. Renderers share materials by pointer; change a copy (Clone) when only one
// object should look different, and drawing stays batched for the others.
class Material {
public:
    std::string name;
    Color color = Color::White();
    std::shared_ptr<Texture> mainTexture;
    Vector2 textureOffset{0, 0};
    Vector2 textureScale{1, 1};
    bool transparent = false; // alpha blended, drawn after opaque surfaces, back to front
    bool depthWrite = true;
    int renderQueue = kQueueOpaque;
    bool doubleSided = false;
    bool unlit = false;
    // Animated waves and a fresnel tint; meant for a subdivided plane.
    bool water = false;
    float waveHeight = 0.15f;
    float waveSpeed = 1.0f;

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
    // Transparent materials go to the transparent queue without depth writes.
    void SetTransparent(bool on) {
        transparent = on;
        depthWrite = !on;
        renderQueue = on ? kQueueTransparent : kQueueOpaque;
    }
};

} // namespace bramble
