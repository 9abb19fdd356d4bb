/*
 * Collects triangles already transformed to screen pixels and groups neighbours with the same
 * texture and clip into batches. Matrix and clip are state set beforehand and apply to what is
 * added next.
 */
#include "engine/ui/UiDrawList.h"

namespace bramble {

void UiDrawList::Clear() {
    vertices_.clear();
    batches_.clear();
    matrix_ = Matrix4x4::Identity();
    clipped_ = false;
}

// Must run before the matching Push calls, as a new batch starts at the current vertex count. Only
// the last batch can grow, which preserves draw order: quads with textures A, A, B give batches of
// 12 and 6 vertices.
void UiDrawList::Begin(const std::shared_ptr<UiTexture>& texture, uint32_t count) {
    if (batches_.empty() || batches_.back().texture != texture || batches_.back().clipped != clipped_ ||
        (clipped_ && !(batches_.back().clip == clip_)))
        batches_.push_back({texture, uint32_t(vertices_.size()), 0, clipped_, clip_});
    batches_.back().vertexCount += count;
}

void UiDrawList::Push(Vector2 p, Vector2 uv, Color c) {
    Vector3 s = matrix_.MultiplyPoint3x4({p.x, p.y, 0});
    vertices_.push_back({s.x, s.y, uv.x, uv.y, c.r, c.g, c.b, c.a});
}

void UiDrawList::AddQuad(const UiRect& r, const UiRect& uv, Color color,
                         const std::shared_ptr<UiTexture>& texture) {
    // Returning before Begin avoids an empty batch.
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    Begin(texture, 6);
    Vector2 p0 = r.Min(), p2 = r.Max(), p1{p2.x, p0.y}, p3{p0.x, p2.y};
    Vector2 t0 = uv.Min(), t2 = uv.Max(), t1{t2.x, t0.y}, t3{t0.x, t2.y};
    Push(p0, t0, color);
    Push(p1, t1, color);
    Push(p2, t2, color);
    Push(p0, t0, color);
    Push(p2, t2, color);
    Push(p3, t3, color);
}

void UiDrawList::AddTriangle(const Vector2 p[3], const Vector2 uv[3], Color color,
                             const std::shared_ptr<UiTexture>& texture) {
    if (color.a <= 0) return;
    Begin(texture, 3);
    for (int i = 0; i < 3; ++i)
        Push(p[i], uv[i], color);
}

} // namespace bramble
