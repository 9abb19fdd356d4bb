/*
 * Registers the component with the render module on enable, and works out which material a submesh
 * uses and which world box the mesh fills.
 */
#include "engine/render/MeshRenderer.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderModule.h"
#include <algorithm>
#include <cmath>

namespace bramble {

void MeshRenderer::OnEnable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Register(this);
}

void MeshRenderer::OnDisable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Unregister(this);
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials[0] = std::move(m);
}

std::shared_ptr<Material> MeshRenderer::MaterialFor(int subMesh) const {
    if (materials.empty()) return nullptr;
    // With two materials, submesh 5 is clamped to index 1, the last.
    return materials[size_t(std::clamp(subMesh, 0, int(materials.size()) - 1))];
}

Bounds MeshRenderer::WorldBounds() const {
    if (!mesh) return Bounds(transform().Position(), Vector3::Zero());
    const Bounds& b = mesh->GetBounds();
    Matrix4x4 m = transform().LocalToWorldMatrix();
    Vector3 c = m.MultiplyPoint3x4(b.center);
    Vector3 e;
    // Absolute matrix entries give the farthest reach on each world axis whatever the rotation:
    // half extents of 0.5 turned 45 degrees about y reach 0.707 in x and z.
    for (int row = 0; row < 3; ++row)
        e[row] = std::fabs(m.At(row, 0)) * b.extents.x + std::fabs(m.At(row, 1)) * b.extents.y +
                 std::fabs(m.At(row, 2)) * b.extents.z;
    return Bounds(c, e * 2.0f);
}

} // namespace bramble
