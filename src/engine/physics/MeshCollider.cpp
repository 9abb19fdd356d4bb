/*
 * Checks a triangle mesh, copies it into flat arrays and builds a Bullet triangle tree over them;
 * the shapes made for the world wrap that tree with a scale. The tree reads the arrays through raw
 * pointers, so the arrays, the mesh view and the tree have to be replaced together.
 */
#include "engine/physics/MeshCollider.h"
#include "engine/core/Device.h"
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace bramble {

MeshCollider::MeshCollider() = default;

MeshCollider::~MeshCollider() {
    // Leaving has to happen here: bvh_ and the arrays are destroyed before the base class, whose
    // shape may still point at them.
    LeaveWorld();
}

bool MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<uint32_t> indices) {
    auto refuse = [&](const std::string& why) {
        gameObject().device().GetLog().Error(
            Str("mesh collider on ", gameObject().Name(), " refused: ", why));
        return false;
    };
    if (indices.size() % 3 != 0) return refuse("index count is not a multiple of three");
    // Bullet takes these counts as int.
    if (vertices.size() > size_t(std::numeric_limits<int>::max()) ||
        indices.size() > size_t(std::numeric_limits<int>::max()))
        return refuse("too many vertices or indices");
    for (auto i : indices)
        if (i >= vertices.size())
            return refuse(Str("index ", i, " is past the ", vertices.size(), " vertices"));
    for (auto& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return refuse("a vertex is not finite");

    // The shape in the world still points at the old arrays until the rebuild below replaces it.
    auto oldMesh = std::move(mesh_);
    auto oldBvh = std::move(bvh_);
    // Moving a vector keeps its buffer where it is, so the old tree's pointers stay valid until
    // this method returns.
    auto oldVertices = std::move(vertices_);
    auto oldIndices = std::move(indices_);
    vertices_.clear();
    indices_.clear();
    vertices_.reserve(vertices.size() * 3);
    for (auto& v : vertices)
        vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
    indices_.assign(indices.begin(), indices.end());
    if (!indices_.empty()) {
        // Six indices give 2 triangles; with 4-byte int and float, both strides are 12 bytes.
        mesh_ = std::make_unique<btTriangleIndexVertexArray>(int(indices_.size() / 3), indices_.data(),
                                                             int(3 * sizeof(int)), int(vertices.size()),
                                                             vertices_.data(), int(3 * sizeof(float)));
        bvh_ = std::make_unique<btBvhTriangleMeshShape>(mesh_.get(), true);
    }
    ShapeChanged();
    return true;
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(Vector3 scale) const {
    if (!bvh_) return std::make_unique<btEmptyShape>();
    return std::make_unique<btScaledBvhTriangleMeshShape>(bvh_.get(), btVector3(scale.x, scale.y, scale.z));
}

} // namespace bramble
