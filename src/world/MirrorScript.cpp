#include "world/MirrorScript.h"
#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include <algorithm>
#include <cmath>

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
        restPosition_ = camera->transform().LocalPosition();
        restRotation_ = camera->transform().LocalRotation();
        restFieldOfView_ = camera->fieldOfView;
        restNear_ = camera->nearClipPlane;
        camera->targetTexture = texture_;
        camera->drawOnlyWhenShown = true; // a second scene pass, wasted while nobody sees the glass
    }
    if (MeshRenderer* surface = mirrorRenderer.Get()) surface->SetMaterial(mirrorMaterial);
}

std::optional<MirrorScript::View> MirrorScript::ReflectedView(Vector3 viewer, Vector3 centre, Vector3 normal) {
    const float ahead = Vector3::Dot(viewer - centre, normal);
    if (!(ahead > 0.01f)) return std::nullopt; // behind the glass or in it: nothing to reflect
    View v;
    v.position = viewer - normal * (2 * ahead);
    const Vector3 toCentre = centre - v.position;
    v.distance = toCentre.Magnitude();
    // Straight down or up the world's up axis the look has no roll to go by; the glass's own up
    // is never needed for a standing mirror, so a small tilt keeps it defined.
    Vector3 up = Vector3::Up();
    if (std::fabs(Vector3::Dot(toCentre / v.distance, up)) > 0.999f) up = Vector3::Forward();
    v.rotation = Quaternion::LookRotation(toCentre, up);
    return v;
}

void MirrorScript::Rest(Camera& camera) {
    if (!reflecting_) return;
    reflecting_ = false;
    camera.transform().SetLocalPosition(restPosition_);
    camera.transform().SetLocalRotation(restRotation_);
    camera.fieldOfView = restFieldOfView_;
    camera.nearClipPlane = restNear_;
}

void MirrorScript::OnLateTick() {
    Camera* camera = mirrorCamera.Get();
    MeshRenderer* surface = mirrorRenderer.Get();
    if (!camera || !surface || !texture_) return;
    Camera* viewer = Camera::Main(device());
    // The glass faces the way its camera was set to look out.
    const Transform* parent = camera->transform().Parent();
    const Vector3 normal = (parent ? parent->Rotation() * restRotation_ : restRotation_) * Vector3::Forward();
    const Vector3 centre = surface->transform().Position();
    std::optional<View> view;
    if (viewer && viewer != camera) view = ReflectedView(viewer->transform().Position(), centre, normal);
    if (!view) {
        Rest(*camera);
        return;
    }
    reflecting_ = true;
    camera->transform().SetPositionAndRotation(view->position, view->rotation);
    // Just the glass fills the picture (its farthest corner from the middle of the view sets the
    // angle), and what stands behind the glass (the mirror's own back, the ground behind it) is
    // nearer than the glass and cut away.
    Vector3 half{0.5f, 0.5f, 0};
    if (surface->mesh) half = surface->mesh->GetBounds().extents;
    const Transform& glass = surface->transform();
    const Quaternion toView = Quaternion::Inverse(view->rotation);
    float widest = 0;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            const Vector3 corner = centre + glass.Right() * (sx * half.x) + glass.Up() * (sy * half.y);
            const Vector3 c = toView * (corner - view->position);
            if (c.z <= 0.01f) continue; // beside the camera: the near plane cuts it anyway
            widest = std::max({widest, std::atan2(std::fabs(c.x), c.z), std::atan2(std::fabs(c.y), c.z)});
        }
    if (widest > 0) camera->fieldOfView = std::clamp(2 * widest * 57.29578f, 5.0f, 150.0f);
    camera->nearClipPlane = std::max(restNear_, view->distance - 0.05f);
}

} // namespace bramble
