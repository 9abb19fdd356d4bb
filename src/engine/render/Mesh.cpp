/*
 * Keeps a mesh's derived data in step with its arrays. Validate repairs the index list first, then
 * normals, uvs, colours and submesh ranges, and ends in MarkChanged, which recomputes the bounds
 * and raises the version.
 */
#include "engine/render/Mesh.h"
#include <algorithm>

namespace bramble {

SubMesh Mesh::GetSubMesh(int index) const {
    // Without submeshes the index is ignored, so any value returns the whole list.
    if (subMeshes.empty()) return {0, uint32_t(indices.size())};
    // A bad index yields a zero-length range instead of reading past the vector.
    if (index < 0 || index >= int(subMeshes.size())) return {};
    return subMeshes[size_t(index)];
}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        bounds_ = Bounds();
        return;
    }
    Vector3 mn = positions[0], mx = positions[0];
    for (const Vector3& p : positions) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    bounds_ = Bounds::FromMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vector3{});
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Clockwise front faces in a left-handed world: (b - a) x (c - a) points out.
        Vector3 n = Vector3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // larger faces weigh more at a shared vertex.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals)
        n = n.Normalized();
}

bool Mesh::Validate(std::string* error) {
    bool ok = true;
    auto note = [&](const std::string& what) {
        ok = false;
        if (error) *error += (error->empty() ? "" : "; ") + what;
    };
    size_t n = positions.size();
    if (indices.size() % 3 != 0) {
        note("index count is not a multiple of 3");
        indices.resize(indices.size() - indices.size() % 3);
    }
    std::vector<uint32_t> kept;
    kept.reserve(indices.size());
    bool dropped = false;
    // The trim above leaves whole triples, so reading i + 2 stays in range.
    for (size_t i = 0; i < indices.size(); i += 3) {
        if (indices[i] >= n || indices[i + 1] >= n || indices[i + 2] >= n) {
            dropped = true;
            continue;
        }
        kept.insert(kept.end(), indices.begin() + long(i), indices.begin() + long(i) + 3);
    }
    if (dropped) {
        note("triangles with an index out of range dropped");
        indices.swap(kept);
    }
    // Must follow the index repair, since the rebuild reads the triangles. Missing normals are
    // filled in without failing the check.
    if (normals.size() != n) {
        if (!normals.empty()) note("normal count differs from vertex count");
        RecalculateNormals();
    }
    if (uvs.size() != n) uvs.resize(n, Vector2{});
    if (colors.size() != n) colors.resize(n, Color::White());
    for (auto& s : subMeshes) {
        // Adding in 64 bits avoids wraparound. With 36 indices, start 30 and count 12 become 30
        // and 6; start 40 becomes 36 with count 0.
        if (uint64_t(s.indexStart) + s.indexCount > indices.size()) {
            note("submesh range outside the index list");
            s.indexStart = std::min<uint32_t>(s.indexStart, uint32_t(indices.size()));
            s.indexCount = uint32_t(indices.size()) - s.indexStart;
        }
    }
    MarkChanged();
    return ok;
}

} // namespace bramble
