#pragma once
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTexture.h"
#include <memory>
#include <vector>

namespace bramble {

struct UiVertex {
    float x, y; // screen pixels
    float u, v;
    float r, g, b, a;
};

// Consecutive triangles that share a texture; no texture means plain colour.
struct UiBatch {
    std::shared_ptr<UiTexture> texture;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool clipped = false;
    UiRect clip; // screen pixels, when clipped
};

// The triangles of one frame of canvas drawing, in draw order. Elements add geometry in their own
// local units; the current matrix takes it to screen pixels.
class UiDrawList {
public:
    void Clear();
    void SetMatrix(const Matrix4x4& localToScreen) { matrix_ = localToScreen; }
    // Triangles added from now on are cut to the screen rectangle (none: not cut).
    void SetClip(const UiRect* clip) {
        clipped_ = clip != nullptr;
        if (clip) clip_ = *clip;
    }

    void AddQuad(const UiRect& local, const UiRect& uv, Color color,
                 const std::shared_ptr<UiTexture>& texture);
    void AddTriangle(const Vector2 p[3], const Vector2 uv[3], Color color,
                     const std::shared_ptr<UiTexture>& texture);

    const std::vector<UiVertex>& Vertices() const { return vertices_; }
    const std::vector<UiBatch>& Batches() const { return batches_; }

private:
    void Push(Vector2 p, Vector2 uv, Color c);
    void Begin(const std::shared_ptr<UiTexture>& texture, uint32_t count);

    Matrix4x4 matrix_ = Matrix4x4::Identity();
    bool clipped_ = false;
    UiRect clip_;
    std::vector<UiVertex> vertices_;
    std::vector<UiBatch> batches_;
};

} // namespace bramble
