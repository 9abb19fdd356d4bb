#pragma once
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include <cstdint>
#include <string>
#include <vector>

namespace bramble {

// A range of the index list drawn with one material.
struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

// Triangles with per-vertex positions, normals, uvs and colours. Renderers share meshes through
// std::shared_ptr; after editing the arrays call MarkChanged() so the GPU copy is refreshed.
class Mesh {
public:
    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
    // Empty: the whole index list is one submesh.
    std::vector<SubMesh> subMeshes;

    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const { return indices.size() / 3; }
    int SubMeshCount() const { return subMeshes.empty() ? 1 : int(subMeshes.size()); }
    SubMesh GetSubMesh(int index) const;

    const Bounds& GetBounds() const { return bounds_; }
    void RecalculateBounds();
    // Smooth normals from the triangles (shared vertices average their faces).
    void RecalculateNormals();
    // Fills missing normals, uvs and colours, drops out-of-range indices (logged into error),
    // recomputes the bounds and bumps the version. False when something had to be repaired.
    bool Validate(std::string* error = nullptr);
    void MarkChanged() {
        RecalculateBounds();
        ++version_;
    }
    uint64_t Version() const { return version_; }

private:
    Bounds bounds_;
    uint64_t version_ = 1;
};

} // namespace bramble
