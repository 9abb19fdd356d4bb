#pragma once
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Mesh.h"
#include <memory>

namespace bramble {

// Builds meshes in code: the standard primitives, and low-poly models assembled from boxes,
// quads and other meshes. Triangles are clockwise seen from the front (left-handed world).
class MeshBuilder {
public:
    // --- primitives, centred on the origin, unit sized by default ---
    static std::shared_ptr<Mesh> Box(Vector3 size = Vector3::One(), Color color = Color::White());
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16, int rings = 10);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16);
    static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 16);
    // A horizontal plane facing +y, subdivided so a water surface can bend.
    static std::shared_ptr<Mesh> Plane(float sizeX = 10.0f, float sizeZ = 10.0f, int subdivisions = 1);
    // A vertical quad facing -z (towards a default camera), for mirrors and billboards.
    static std::shared_ptr<Mesh> Quad(float width = 1.0f, float height = 1.0f);

    // --- assembling ---
    uint32_t AddVertex(Vector3 position, Vector3 normal, Vector2 uv = {}, Color color = Color::White());
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // A flat quad facing `normal`, `up` giving its vertical direction, with half sizes.
    void AddQuad(Vector3 center, Vector3 normal, Vector3 up, float halfWidth, float halfHeight,
                 Color color = Color::White());
    void AddBox(Vector3 center, Vector3 size, Color color = Color::White(),
                const Quaternion& rotation = Quaternion::Identity());
    // Appends another mesh moved by a matrix and tinted.
    void Append(const Mesh& mesh, const Matrix4x4& transform, Color tint = Color::White());
    // Starts a new submesh at the current end of the index list.
    void BeginSubMesh();
    size_t VertexCount() const { return mesh_.positions.size(); }
    std::shared_ptr<Mesh> Build(std::string name = {});

private:
    Mesh mesh_;
    std::vector<SubMesh> subs_;
};

} // namespace bramble
