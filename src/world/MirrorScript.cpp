#include "world/MirrorScript.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderTexture.h"

namespace bramble {

void MirrorScript::OnFirstFrame() {
    texture_ = std::make_shared<RenderTexture>(kTextureSize, kTextureSize, true);
    texture_->name = gameObject().Name() + " view";
    mirrorMaterial = MaterialTemplate ? MaterialTemplate->Clone() : std::make_shared<Material>();
    mirrorMaterial->mainTexture = texture_;
    // The camera looks out of the glass; what a mirror shows is that picture the other way round.
    mirrorMaterial->textureScale = {-1, 1};
    mirrorMaterial->textureOffset = {1, 0};
    if (Camera* camera = mirrorCamera.Get()) {
        camera->targetTexture = texture_;
        camera->drawOnlyWhenShown = true; // a second scene pass, wasted while nobody sees the glass
    }
    if (MeshRenderer* surface = mirrorRenderer.Get()) surface->SetMaterial(mirrorMaterial);
}

} // namespace bramble
