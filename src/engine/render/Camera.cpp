/*
 * Converts points between world, viewport and screen space for a perspective camera, and builds
 * its matrices. Screen conversions go through viewport space using the current target size, so
 * results follow a resized window or a changed target texture. Enabling and disabling a camera
 * adds it to and removes it from the RenderModule's list, which Main searches.
 */
#include "engine/render/Camera.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderModule.h"
#include <cmath>

namespace bramble {

void Camera::OnEnable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Register(this);
}

void Camera::OnDisable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Unregister(this);
}

int Camera::PixelWidth() const {
    if (targetTexture) return targetTexture->Width();
    if (auto* r = device().GetModule<RenderModule>()) return std::max(r->ScreenWidth(), 1);
    return RenderModule::kHeadlessWidth;
}

int Camera::PixelHeight() const {
    if (targetTexture) return targetTexture->Height();
    if (auto* r = device().GetModule<RenderModule>()) return std::max(r->ScreenHeight(), 1);
    return RenderModule::kHeadlessHeight;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    // The limits keep near above 0 and far at least 0.001 beyond it, since equal planes would make
    // the projection divide by zero.
    float nearZ = std::max(nearClipPlane, 1e-4f);
    float farZ = std::max(farClipPlane, nearZ + 1e-3f);
    return Matrix4x4::Perspective(Mathf::Clamp(fieldOfView, 1e-2f, 179.0f), Aspect(), nearZ, farZ);
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    // Camera scale never stretches the view.
    const Transform& t = transform();
    return Matrix4x4::Rotate(Quaternion::Inverse(t.Rotation())) * Matrix4x4::Translate(-t.Position());
}

// Does the projection by hand: x and y are scaled by the matrix diagonal, divided by the view
// depth and mapped from -1..1 to 0..1. z stays the distance in front, so a point behind the camera
// has a negative z.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(world);
    Matrix4x4 p = ProjectionMatrix();
    float w = view.z;
    float x = p.At(0, 0) * view.x, y = p.At(1, 1) * view.y;
    // At the camera plane the projection is undefined; push it to a far off-screen point.
    if (std::fabs(w) < 1e-6f) w = w < 0 ? -1e-6f : 1e-6f;
    return {x / w * 0.5f + 0.5f, y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

// Reverses WorldToViewportPoint with the same clamped field of view. At 60 degrees, viewport (0.5,
// 1, 10) lies 10 ahead and tan(30) * 10 = 5.77 above the axis.
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    float tanHalf = std::tan(Mathf::Clamp(fieldOfView, 1e-2f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    float z = viewport.z;
    Vector3 local{(viewport.x * 2 - 1) * tanHalf * Aspect() * z, (viewport.y * 2 - 1) * tanHalf * z, z};
    return transform().Position() + transform().Rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    return {screen.x / float(PixelWidth()), screen.y / float(PixelHeight()), screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    return {viewport.x * float(PixelWidth()), viewport.y * float(PixelHeight()), viewport.z};
}

// Two points on the same line of sight, one unit of depth apart, give the direction; the ray
// starts on the near plane, not at the camera.
Ray Camera::ViewportPointToRay(Vector2 viewport) const {
    float nearZ = std::max(nearClipPlane, 1e-4f);
    Vector3 a = ViewportToWorldPoint({viewport.x, viewport.y, nearZ});
    Vector3 b = ViewportToWorldPoint({viewport.x, viewport.y, nearZ + 1.0f});
    return Ray(a, b - a);
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    Vector3 v = ScreenToViewportPoint({screen.x, screen.y, 0});
    return ViewportPointToRay({v.x, v.y});
}

// Keeps two candidates in one walk, the tagged best and a fallback. Cameras with a target texture
// are skipped, and on equal depth the earlier one in the list stays. The result is null without a
// render module or a suitable camera.
Camera* Camera::Main(Device& device) {
    auto* r = device.GetModule<RenderModule>();
    if (!r) return nullptr;
    Camera* best = nullptr;
    Camera* any = nullptr;
    for (Camera* c : r->Cameras()) {
        if (!c->IsActiveAndEnabled() || c->targetTexture) continue;
        if (!any || c->depth > any->depth) any = c;
        if (c->gameObject().CompareTag("MainCamera") && (!best || c->depth > best->depth)) best = c;
    }
    return best ? best : any;
}

} // namespace bramble
