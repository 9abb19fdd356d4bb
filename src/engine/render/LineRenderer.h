#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include <memory>
#include <vector>

namespace bramble {

// A ribbon through two or more points that always faces the camera. The texture repeats once per
// world unit along the line (times textureScale.x); moving textureOffset.x makes it crawl.
class LineRenderer : public Component {
public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    std::shared_ptr<Material> material;
    Vector2 textureOffset{0, 0};
    Vector2 textureScale{1, 1};
    BRAMBLE_FIELDS(LineRenderer, useWorldSpace, startWidth, endWidth)

    void OnEnable() override;
    void OnDisable() override;

    void SetPositions(std::vector<Vector3> points) { positions = std::move(points); }
    void SetWidth(float width) { startWidth = endWidth = width; }
    void SetColor(Color c) { startColor = endColor = c; }
    // The ribbon in world space as seen from a camera position: two vertices per point. False
    // (and an empty mesh) with fewer than two points.
    bool BuildRibbon(Vector3 cameraPosition, Mesh& out) const;
};

} // namespace bramble
