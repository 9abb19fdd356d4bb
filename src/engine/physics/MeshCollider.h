#pragma once
#include "engine/physics/Collider.h"
#include <vector>

class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;

namespace bramble {

// A triangle mesh, for terrain and other fixed ground. It collides as a static surface; on a
// moving body it is carried along but never tumbles.
class MeshCollider : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;

    // Three indices per triangle. Refused (false, logged, the mesh left as it was) when the index
    // count is not a multiple of three, an index is out of range or a vertex is not finite.
    bool SetMesh(std::vector<Vector3> vertices, std::vector<uint32_t> indices);
    size_t TriangleCount() const { return indices_.size() / 3; }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const override;

private:
    std::vector<float> vertices_; // x, y, z per vertex, in Bullet's float layout
    std::vector<int> indices_;
    std::unique_ptr<btTriangleIndexVertexArray> mesh_;
    std::unique_ptr<btBvhTriangleMeshShape> bvh_; // shared by every scaled copy
};

} // namespace bramble
