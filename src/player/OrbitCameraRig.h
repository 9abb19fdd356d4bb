#pragma once
#include "engine/core/Device.h"
#include "engine/core/Transform.h"
#include "engine/input/InputModule.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UiModule.h"
#include "presentation/GameSettings.h"
#include <algorithm>
#include <cmath>

namespace bramble {

// The orbit camera's workings, shared by CameraScript and its client twin, which differ only in
// who tells whether the player drives and in how many collision passes they make.
namespace OrbitCameraRig {

// From the target towards the camera. A positive pitch raises the camera above the target (and
// so looks down on it); yaw turns it about the world up axis.
inline Vector3 Direction(float pitchDeg, float yawDeg) {
    return Quaternion::Euler(pitchDeg, yawDeg, 0) * Vector3::Back();
}

// The angles that point Direction along the offset, so the first frame shows what the scene set.
template <class Cam> void InitialiseFromOffset(Cam& c) {
    float length = c.offset.Magnitude();
    Vector3 n = length > 0.00001f ? c.offset / length : Vector3{};
    c.currentVerticalAngle = std::asin(Mathf::Clamp(n.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    c.currentHorizontalAngle = (n.x == 0 && n.z == 0) ? 0.0f : std::atan2(-n.x, -n.z) * Mathf::Rad2Deg;
    c.currentDistance = c.desiredDistance = length;
    c.hasInitializedRotation = true;
}

template <class Cam> void Rotate(Cam& c, float pitchDelta, float yawDelta) {
    c.currentVerticalAngle =
        Mathf::Clamp(c.currentVerticalAngle + pitchDelta, c.minVerticalAngle, c.maxVerticalAngle);
    c.currentHorizontalAngle += yawDelta;
}

template <class Cam> void Zoom(Cam& c, float increment) {
    c.desiredDistance = Mathf::Clamp(c.desiredDistance + increment, c.minDistance, c.maxDistance);
}

inline bool Contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

template <class Cam> void HandleInput(Cam& c, Device& d) {
    InputModule* input = d.GetModule<InputModule>();
    if (!input) return;
    // The player's sensitivity and invert scale what the finger or mouse moved.
    const GameSettings& settings = GameSettings::Of(d);
    auto Rotate = [&](Cam& cam, float pitch, float yaw) {
        float k = settings.cameraSensitivity;
        OrbitCameraRig::Rotate(cam, pitch * k * (settings.invertCamera ? -1.0f : 1.0f), yaw * k);
    };
    UiModule* ui = d.GetModule<UiModule>();
    auto overUi = [&](int id) { return ui && (ui->IsPointerOverUI(id) || ui->IsPointerCapturedByUI(id)); };
    const std::vector<Touch>& touches = input->Touches();
    if (!touches.empty()) {
        for (const Touch& t : touches) {
            if (t.phase == TouchPhase::Began && !overUi(t.fingerId) &&
                !Contains(c.activeTouchIds, t.fingerId))
                c.activeTouchIds.push_back(t.fingerId);
            if (Contains(c.activeTouchIds, t.fingerId) && t.phase == TouchPhase::Moved)
                Rotate(c, c.rotationSpeed * t.deltaPosition.y * c.verticalSensitivity,
                       t.deltaPosition.x * c.rotationSpeed);
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
                std::erase(c.activeTouchIds, t.fingerId);
        }
        if (c.activeTouchIds.size() > 1 && touches.size() > 1) {
            const Touch& a = touches[0];
            const Touch& b = touches[1];
            float before = Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
            float now = Vector2::Distance(a.position, b.position);
            Zoom(c, (before - now) * c.zoomSpeed);
        }
    } else {
        // Fingers that went without an end phase (focus lost) must not stay active.
        c.activeTouchIds.clear();
        if (input->GetMouseButtonDown(0) && !overUi(-1)) c.isRotatingWithMouse = true;
        if (input->GetMouseButtonUp(0) || !input->GetMouseButton(0)) c.isRotatingWithMouse = false;
        if (c.isRotatingWithMouse) {
            Vector2 m = input->MouseDelta();
            Rotate(c, c.rotationSpeed * m.y * c.verticalSensitivity * 10.0f, m.x * c.rotationSpeed * 10.0f);
        }
    }
    // The wheel is the desktop's pinch: one step away from the player per notch pulled back.
    Vector2 wheel = input->MouseScrollDelta();
    if (wheel.y != 0 && !overUi(-1)) c.ZoomCamera(-wheel.y * 0.5f);
}

// One collision pass against a mask; returns the distance it leaves.
template <class Cam> void CollidePass(Cam& c, Device& d, LayerMask mask) {
    float buffer = c.collisionBufferMultiplier * 0.2f;
    Vector3 dir = Direction(c.currentVerticalAngle, c.currentHorizontalAngle);
    RaycastHit hit;
    if (Physics::Raycast(d, c.target->transform().Position(), dir, hit, c.desiredDistance + buffer, mask,
                         QueryTriggerInteraction::Ignore)) {
        c.currentDistance = Mathf::Clamp(hit.distance - buffer, c.minDistance, c.maxDistance);
    } else {
        float t = Mathf::Clamp(d.GetTime().deltaTime * 5.0f, 0.0f, 1.0f);
        c.currentDistance += (c.desiredDistance - c.currentDistance) * t;
    }
}

template <class Cam> void Place(Cam& c, Transform& camera) {
    Vector3 at = c.target->transform().Position();
    camera.SetPosition(at + Direction(c.currentVerticalAngle, c.currentHorizontalAngle) * c.currentDistance);
    camera.LookAt(at);
}

} // namespace OrbitCameraRig

} // namespace bramble
