/*
 * Generates primitive meshes and assembles larger ones piece by piece. Round shapes are described
 * as rings, swept by Revolve, closed by Cap where needed and passed to Finish, which settles the
 * winding. Box and Quad go through a MeshBuilder instance, whose Add methods append to one pending
 * mesh until Build hands it over and resets the builder.
 */
#include "engine/render/MeshBuilder.h"
#include "engine/math/Mathf.h"
#include <cmath>

namespace bramble {

namespace {
// Parametric shapes are generated in whichever order is convenient; this flips any triangle whose
// winding disagrees with its vertex normals so that back-face culling keeps the outside.
void OrientOutward(Mesh& m) {
    // A face normal pointing against the summed vertex normals means reversed winding, and
    // swapping two corners turns it round. A dot product of 0, as from a zero-area triangle,
    // leaves the order alone.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        uint32_t& a = m.indices[i];
        uint32_t& b = m.indices[i + 1];
        uint32_t& c = m.indices[i + 2];
        Vector3 face = Vector3::Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        Vector3 avg = m.normals[a] + m.normals[b] + m.normals[c];
        if (Vector3::Dot(face, avg) < 0) std::swap(b, c);
    }
}

std::shared_ptr<Mesh> Finish(Mesh&& m, const char* name) {
    m.name = name;
    if (m.colors.size() != m.positions.size()) m.colors.assign(m.positions.size(), Color::White());
    OrientOutward(m);
    m.MarkChanged();
    return std::make_shared<Mesh>(std::move(m));
}

// Rings of a surface of revolution about y: each ring has a radius, a height and a normal slope.
struct Ring {
    // nx is the normal's outward part and ny its vertical part; Revolve normalises them, so only
    // their ratio matters. v is the texture coordinate shared by the whole ring.
    float radius, y, nx, ny, v;
};

void Revolve(Mesh& m, const std::vector<Ring>& rings, int segments) {
    uint32_t base = uint32_t(m.positions.size());
    for (const Ring& r : rings)
        for (int s = 0; s <= segments; ++s) {
            // The last step repeats the first position after a full turn, with u = 1 instead of 0,
            // so the texture doesn't run backwards across the seam.
            float a = 2.0f * Mathf::Pi * float(s) / float(segments);
            float ca = std::cos(a), sa = std::sin(a);
            m.positions.push_back({r.radius * ca, r.y, r.radius * sa});
            m.normals.push_back(Vector3{r.nx * ca, r.ny, r.nx * sa}.Normalized());
            m.uvs.push_back({float(s) / float(segments), r.v});
        }
    uint32_t stride = uint32_t(segments + 1);
    for (size_t ri = 0; ri + 1 < rings.size(); ++ri)
        for (int s = 0; s < segments; ++s) {
            // b is the matching vertex on the next ring. With 16 segments the stride is 17, so
            // vertex 3 of ring 1 is base + 20 and its partner base + 37.
            uint32_t a = base + uint32_t(ri) * stride + uint32_t(s);
            uint32_t b = a + stride;
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// A triangle fan round its own centre vertex. The rim isn't shared with the side wall because it
// needs the flat normal (0, ny, 0), which keeps the edge sharp.
void Cap(Mesh& m, float radius, float y, float ny, int segments) {
    uint32_t center = uint32_t(m.positions.size());
    m.positions.push_back({0, y, 0});
    m.normals.push_back({0, ny, 0});
    m.uvs.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * Mathf::Pi * float(s) / float(segments);
        m.positions.push_back({radius * std::cos(a), y, radius * std::sin(a)});
        m.normals.push_back({0, ny, 0});
        m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    // Rim vertices start at center + 1; the repeated last one closes the fan, so no index has to
    // wrap round.
    for (int s = 0; s < segments; ++s)
        m.indices.insert(m.indices.end(), {center, center + 1 + uint32_t(s), center + 2 + uint32_t(s)});
}
} // namespace

std::shared_ptr<Mesh> MeshBuilder::Box(Vector3 size, Color color) {
    MeshBuilder b;
    b.AddBox({}, size, color);
    return b.Build("Box");
}

std::shared_ptr<Mesh> MeshBuilder::Sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Mesh m;
    std::vector<Ring> rs;
    for (int r = 0; r <= rings; ++r) {
        // Runs from -90 to 90 degrees, bottom pole to top. With 10 rings, r = 5 gives 0, the
        // equator, at full radius.
        float phi = Mathf::Pi * float(r) / float(rings) - Mathf::Pi * 0.5f;
        rs.push_back({radius * std::cos(phi), radius * std::sin(phi), std::cos(phi), std::sin(phi),
                      float(r) / float(rings)});
    }
    Revolve(m, rs, segments);
    return Finish(std::move(m), "Sphere");
}

std::shared_ptr<Mesh> MeshBuilder::Cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Mesh m;
    float h = height * 0.5f;
    Revolve(m, {{radius, -h, 1, 0, 0}, {radius, h, 1, 0, 1}}, segments);
    Cap(m, radius, h, 1, segments);
    Cap(m, radius, -h, -1, segments);
    return Finish(std::move(m), "Cylinder");
}

std::shared_ptr<Mesh> MeshBuilder::Capsule(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Mesh m;
    // Half the straight section: radius 0.5 and height 2 give 0.5. A height below twice the radius
    // gives 0, which leaves a plain sphere of that radius.
    float half = std::max(height * 0.5f - radius, 0.0f);
    const int cap = 6;
    std::vector<Ring> rs;
    for (int r = 0; r <= cap; ++r) {
        float phi = -Mathf::Pi * 0.5f + Mathf::Pi * 0.5f * float(r) / float(cap);
        rs.push_back({radius * std::cos(phi), -half + radius * std::sin(phi), std::cos(phi), std::sin(phi),
                      float(r) / float(2 * cap + 1)});
    }
    // The second equator ring sits 2 * half above the first, and Revolve's strip between them
    // forms the straight wall. v continues at 7/13 after 6/13 and reaches 1 at the top.
    for (int r = 0; r <= cap; ++r) {
        float phi = Mathf::Pi * 0.5f * float(r) / float(cap);
        rs.push_back({radius * std::cos(phi), half + radius * std::sin(phi), std::cos(phi), std::sin(phi),
                      float(r + cap + 1) / float(2 * cap + 1)});
    }
    Revolve(m, rs, segments);
    return Finish(std::move(m), "Capsule");
}

std::shared_ptr<Mesh> MeshBuilder::Cone(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Mesh m;
    float h = height * 0.5f;
    // The side runs along (-radius, height), so (1, radius / height) is perpendicular to it. The
    // floor avoids dividing by zero for a flat cone.
    float slope = radius / std::max(height, 1e-4f);
    Revolve(m, {{radius, -h, 1, slope, 0}, {0, h, 1, slope, 1}}, segments);
    Cap(m, radius, -h, -1, segments);
    return Finish(std::move(m), "Cone");
}

std::shared_ptr<Mesh> MeshBuilder::Plane(float sizeX, float sizeZ, int subdivisions) {
    subdivisions = std::clamp(subdivisions, 1, 512);
    Mesh m;
    uint32_t stride = uint32_t(subdivisions + 1);
    for (int z = 0; z <= subdivisions; ++z)
        for (int x = 0; x <= subdivisions; ++x) {
            float u = float(x) / float(subdivisions), v = float(z) / float(subdivisions);
            m.positions.push_back({(u - 0.5f) * sizeX, 0, (v - 0.5f) * sizeZ});
            m.normals.push_back(Vector3::Up());
            m.uvs.push_back({u, v});
        }
    for (uint32_t z = 0; z < uint32_t(subdivisions); ++z)
        for (uint32_t x = 0; x < uint32_t(subdivisions); ++x) {
            // a + stride is the neighbour one row further along z. With 2 subdivisions the stride
            // is 3, so cell (1, 1) starts at vertex 4 and also uses 5, 7 and 8.
            uint32_t a = z * stride + x;
            m.indices.insert(m.indices.end(), {a, a + stride, a + 1, a + 1, a + stride, a + stride + 1});
        }
    return Finish(std::move(m), "Plane");
}

std::shared_ptr<Mesh> MeshBuilder::Quad(float width, float height) {
    MeshBuilder b;
    b.AddQuad({}, Vector3::Back(), Vector3::Up(), width * 0.5f, height * 0.5f);
    return b.Build("Quad");
}

uint32_t MeshBuilder::AddVertex(Vector3 position, Vector3 normal, Vector2 uv, Color color) {
    mesh_.positions.push_back(position);
    mesh_.normals.push_back(normal);
    mesh_.uvs.push_back(uv);
    mesh_.colors.push_back(color);
    return uint32_t(mesh_.positions.size() - 1);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

void MeshBuilder::AddQuad(Vector3 center, Vector3 normal, Vector3 up, float halfWidth, float halfHeight,
                          Color color) {
    Vector3 n = normal.Normalized();
    // Removes the part of up that lies along the normal, so up needn't be exactly perpendicular.
    // It must not be parallel to the normal, as nothing would remain to give a direction.
    Vector3 t = Vector3::ProjectOnPlane(up, n).Normalized();
    // Seen by a viewer looking along -n, right = up x forward in a left-handed frame.
    Vector3 r = Vector3::Cross(t, -n);
    Vector3 hr = r * halfWidth, ht = t * halfHeight;
    // Corners go bottom left, top left, top right, bottom right as the viewer sees them, which
    // makes both triangles clockwise.
    uint32_t a = AddVertex(center - hr - ht, n, {0, 0}, color);
    uint32_t b = AddVertex(center - hr + ht, n, {0, 1}, color);
    uint32_t c = AddVertex(center + hr + ht, n, {1, 1}, color);
    uint32_t d = AddVertex(center + hr - ht, n, {1, 0}, color);
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void MeshBuilder::AddBox(Vector3 center, Vector3 size, Color color, const Quaternion& rotation) {
    Vector3 h = size * 0.5f;
    struct Face {
        Vector3 n, up;
        float hw, hh, depth;
    };
    // Each face gets its own four vertices, 24 in total, so edges stay hard. Top and bottom use
    // Forward as their up direction, because Up would be parallel to their normals.
    const Face faces[] = {
        {Vector3::Right(), Vector3::Up(), h.z, h.y, h.x},
        {Vector3::Left(), Vector3::Up(), h.z, h.y, h.x},
        {Vector3::Up(), Vector3::Forward(), h.x, h.z, h.y},
        {Vector3::Down(), Vector3::Forward(), h.x, h.z, h.y},
        {Vector3::Forward(), Vector3::Up(), h.x, h.y, h.z},
        {Vector3::Back(), Vector3::Up(), h.x, h.y, h.z},
    };
    for (const Face& f : faces) {
        Vector3 n = rotation * f.n;
        AddQuad(center + n * f.depth, n, rotation * f.up, f.hw, f.hh, color);
    }
}

void MeshBuilder::Append(const Mesh& mesh, const Matrix4x4& transform, Color tint) {
    // Shifts the appended indices past the vertices already here. The source's submeshes aren't
    // carried over; its triangles join the current one.
    uint32_t base = uint32_t(mesh_.positions.size());
    // Normals go through the inverse transpose so scaled parts keep correct lighting.
    Matrix4x4 normalMatrix = transform.Inverse().Transposed();
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        Vector3 n = i < mesh.normals.size() ? normalMatrix.MultiplyVector(mesh.normals[i]).Normalized()
                                            : Vector3::Up();
        Vector2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vector2{};
        Color c = i < mesh.colors.size() ? mesh.colors[i] * tint : tint;
        AddVertex(transform.MultiplyPoint3x4(mesh.positions[i]), n, uv, c);
    }
    for (uint32_t idx : mesh.indices)
        if (idx < mesh.positions.size()) mesh_.indices.push_back(base + idx);
}

// Closes the open submesh and starts one with a count of 0, filled in by the next call or by
// Build. Call it before adding the first triangles, since earlier indices belong to no submesh.
void MeshBuilder::BeginSubMesh() {
    uint32_t end = uint32_t(mesh_.indices.size());
    if (!subs_.empty()) subs_.back().indexCount = end - subs_.back().indexStart;
    subs_.push_back({end, 0});
}

std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) {
    if (!subs_.empty()) {
        subs_.back().indexCount = uint32_t(mesh_.indices.size()) - subs_.back().indexStart;
        mesh_.subMeshes = subs_;
    }
    mesh_.name = std::move(name);
    mesh_.MarkChanged();
    auto out = std::make_shared<Mesh>(std::move(mesh_));
    // A moved-from mesh has unspecified contents, so a fresh one is assigned and the builder can
    // start another model.
    mesh_ = Mesh();
    subs_.clear();
    return out;
}

} // namespace bramble
