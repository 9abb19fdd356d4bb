#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include <memory>
#include <vector>

namespace bramble {

// Draws a mesh with one material per submesh (the last material serves any further submeshes).
// Renderers that share a mesh and a material are drawn together in one instanced call.
class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;
    BRAMBLE_FIELDS(MeshRenderer, castShadows, receiveShadows)

    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> material) : mesh(std::move(m)) {
        if (material) materials.push_back(std::move(material));
    }

    void OnEnable() override;
    void OnDisable() override;

    std::shared_ptr<Material> GetMaterial() const { return materials.empty() ? nullptr : materials[0]; }
    void SetMaterial(std::shared_ptr<Material> m);
    std::shared_ptr<Material> MaterialFor(int subMesh) const;
    // An axis-aligned box around the mesh as placed in the world.
    Bounds WorldBounds() const;
};

} // namespace bramble
