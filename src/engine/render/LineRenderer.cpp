/*
 * Registers the line with RenderModule while enabled and turns its points into a camera-facing
 * triangle strip stored as indexed triangles. BuildRibbon depends on the camera position, so its
 * mesh suits only the view it was built for.
 */
#include "engine/render/LineRenderer.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderModule.h"

namespace bramble {

void LineRenderer::OnEnable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Register(this);
}

void LineRenderer::OnDisable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Unregister(this);
}

bool LineRenderer::BuildRibbon(Vector3 cameraPosition, Mesh& out) const {
    out = Mesh();
    if (positions.size() < 2) return false;
    std::vector<Vector3> pts;
    pts.reserve(positions.size());
    for (const Vector3& p : positions)
        pts.push_back(useWorldSpace ? p : transform().TransformPoint(p));
    float total = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        total += Vector3::Distance(pts[i - 1], pts[i]);
    float along = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i > 0) along += Vector3::Distance(pts[i - 1], pts[i]);
        Vector3 dir = i + 1 < pts.size() ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
        // Inner points use the direction between both neighbours, so the two segments share one
        // edge at a bend.
        if (i > 0 && i + 1 < pts.size()) dir = pts[i + 1] - pts[i - 1];
        Vector3 toCamera = cameraPosition - pts[i];
        Vector3 side = Vector3::Cross(dir, toCamera).Normalized();
        // A unit vector has squared length 1, so less than 0.5 means the cross product gave no
        // direction, as when the line runs straight at the camera. A vertical line defeats Up as
        // well, hence Right.
        if (side.SqrMagnitude() < 0.5f) side = Vector3::Cross(dir, Vector3::Up()).Normalized();
        if (side.SqrMagnitude() < 0.5f) side = Vector3::Right();
        // Measured by length, not index: points at 0, 1 and 4 units get t = 0, 0.25 and 1.
        float t = total > 0 ? along / total : 0;
        float half = Mathf::LerpUnclamped(startWidth, endWidth, t) * 0.5f;
        Color c = Color::Lerp(startColor, endColor, t);
        float u = along * textureScale.x + textureOffset.x;
        Vector3 n = toCamera.Normalized();
        out.positions.push_back(pts[i] - side * half);
        out.positions.push_back(pts[i] + side * half);
        out.normals.insert(out.normals.end(), {n, n});
        out.uvs.push_back({u, textureOffset.y});
        out.uvs.push_back({u, textureScale.y + textureOffset.y});
        out.colors.insert(out.colors.end(), {c, c});
        if (i > 0) {
            uint32_t a = uint32_t(i * 2 - 2);
            out.indices.insert(out.indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
        }
    }
    out.MarkChanged();
    return true;
}

} // namespace bramble
