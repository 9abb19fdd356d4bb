#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"
#include "engine/render/RenderTexture.h"
#include <memory>

namespace bramble {

enum class CameraClear { Sky, SolidColor, DepthOnly, Nothing };

// A perspective view of the world. Screen points are pixels with the origin at the bottom left
// (y up) and z the distance in front of the camera along its forward axis; viewport points run
// 0..1 the same way. An enabled camera on an active object draws every frame, lowest depth first;
// with a target texture it draws into that texture instead of the screen.
class Camera : public Component {
public:
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    CameraClear clearFlags = CameraClear::Sky;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    uint32_t cullingMask = 0xffffffffu; // one bit per object layer
    std::shared_ptr<RenderTexture> targetTexture;
    // With a target texture: draw only on frames where a screen camera sees a surface showing
    // that texture (it keeps its last picture otherwise). A full scene pass saved while unseen.
    bool drawOnlyWhenShown = false;
    BRAMBLE_FIELDS(Camera, fieldOfView, nearClipPlane, farClipPlane, depth)

    void OnEnable() override;
    void OnDisable() override;

    // The size it draws at: the target texture, else the screen (1280x720 without a window).
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const { return float(PixelWidth()) / float(PixelHeight()); }

    Matrix4x4 ProjectionMatrix() const;
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector2 screen) const;
    Ray ScreenPointToRay(Vector3 screen) const { return ScreenPointToRay(Vector2{screen.x, screen.y}); }
    Ray ViewportPointToRay(Vector2 viewport) const;

    // The enabled screen camera tagged "MainCamera" with the highest depth, else any enabled one.
    static Camera* Main(Device& device);
};

} // namespace bramble
