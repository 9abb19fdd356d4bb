#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include <memory>

namespace bramble {

class RenderTexture;

// A live camera picture on a surface: on its first frame the mirror camera starts drawing into a
// texture of its own, which the surface shows through a copy of the template material.
class MirrorScript : public Component {
public:
    static constexpr int kTextureSize = 1000;

    Ref<Camera> mirrorCamera;
    Ref<MeshRenderer> mirrorRenderer;
    std::shared_ptr<Material> mirrorMaterial;
    std::shared_ptr<Material> MaterialTemplate;
    BRAMBLE_FIELDS(MirrorScript, mirrorCamera, mirrorRenderer)

    void OnFirstFrame() override;

    // The texture the camera draws into; none before the first frame.
    std::shared_ptr<RenderTexture> Texture() const { return texture_; }

private:
    std::shared_ptr<RenderTexture> texture_;
};

} // namespace bramble
