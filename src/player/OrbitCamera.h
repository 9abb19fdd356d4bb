#pragma once
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/InputModule.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UiModule.h"
#include "presentation/GameSettings.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace bramble {

// The orbit camera's fields and workings, shared by CameraScript and its client twin, which differ
// only in their kind of component, in who tells whether the player drives and in how many
// collision passes they make (Collide).
template <class Base> class OrbitCamera : public Base {
public:
    Ref<GameObject> target;
    Vector3 offset;
    float rotationSpeed = 0.2f;
    float verticalSensitivity = 0.5f;
    float minDistance = 0.5f;
    float maxDistance = 5.0f;
    float minVerticalAngle = -20.0f;
    float maxVerticalAngle = 60.0f;
    LayerMask collisionLayers;
    LayerMask drivingcollisionLayers;
    float zoomSpeed = 0.01f;
    float collisionBufferMultiplier = 1.0f;
    float currentDistance = 0;
    float desiredDistance = 0;
    float currentVerticalAngle = 0;
    float currentHorizontalAngle = 0;
    std::vector<int> activeTouchIds;
    bool isRotatingWithMouse = false;
    bool hasInitializedRotation = false;

    // From the target towards the camera. A positive pitch raises the camera above the target (and
    // so looks down on it); yaw turns it about the world up axis.
    static Vector3 Direction(float pitchDeg, float yawDeg) {
        return Quaternion::Euler(pitchDeg, yawDeg, 0) * Vector3::Back();
    }

    void OnFirstFrame() override {
        if (!target || hasInitializedRotation) return;
        InitialiseFromOffset();
        Place();
    }

    void OnLateTick() override {
        if (!target) return;
        // A target given after the first frame starts from the offset all the same.
        if (!hasInitializedRotation) InitialiseFromOffset();
        HandleInput();
        Collide();
        Place();
    }

    // Pitch -= rotationX (clamped), yaw += rotationY.
    void RotateCamera(float rotationX, float rotationY) { Rotate(-rotationX, rotationY); }
    // desiredDistance += increment, clamped to the distance limits.
    void ZoomCamera(float increment) {
        desiredDistance = Mathf::Clamp(desiredDistance + increment, minDistance, maxDistance);
    }

protected:
    // The collision passes of one late tick, each through CollidePass.
    virtual void Collide() = 0;

    // One collision pass against a mask; leaves currentDistance.
    void CollidePass(LayerMask mask) {
        Device& d = this->device();
        float buffer = collisionBufferMultiplier * 0.2f;
        Vector3 dir = Direction(currentVerticalAngle, currentHorizontalAngle);
        RaycastHit hit;
        if (Physics::Raycast(d, target->transform().Position(), dir, hit, desiredDistance + buffer, mask,
                             QueryTriggerInteraction::Ignore)) {
            currentDistance = Mathf::Clamp(hit.distance - buffer, minDistance, maxDistance);
        } else {
            float t = Mathf::Clamp(d.GetTime().deltaTime * 5.0f, 0.0f, 1.0f);
            currentDistance += (desiredDistance - currentDistance) * t;
        }
    }

private:
    // The angles that point Direction along the offset, so the first frame shows what the scene set.
    void InitialiseFromOffset() {
        float length = offset.Magnitude();
        Vector3 n = length > 0.00001f ? offset / length : Vector3{};
        currentVerticalAngle = std::asin(Mathf::Clamp(n.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
        currentHorizontalAngle = (n.x == 0 && n.z == 0) ? 0.0f : std::atan2(-n.x, -n.z) * Mathf::Rad2Deg;
        currentDistance = desiredDistance = length;
        hasInitializedRotation = true;
    }

    void Rotate(float pitchDelta, float yawDelta) {
        currentVerticalAngle = Mathf::Clamp(currentVerticalAngle + pitchDelta, minVerticalAngle, maxVerticalAngle);
        currentHorizontalAngle += yawDelta;
    }

    static bool Contains(const std::vector<int>& ids, int id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    void HandleInput() {
        Device& d = this->device();
        InputModule* input = d.GetModule<InputModule>();
        if (!input) return;
        // The player's sensitivity and invert scale what the finger or mouse moved.
        const GameSettings& settings = GameSettings::Of(d);
        auto turn = [&](float pitch, float yaw) {
            float k = settings.cameraSensitivity;
            Rotate(pitch * k * (settings.invertCamera ? -1.0f : 1.0f), yaw * k);
        };
        UiModule* ui = d.GetModule<UiModule>();
        auto overUi = [&](int id) { return ui && (ui->IsPointerOverUI(id) || ui->IsPointerCapturedByUI(id)); };
        const std::vector<Touch>& touches = input->Touches();
        if (!touches.empty()) {
            for (const Touch& t : touches) {
                if (t.phase == TouchPhase::Began && !overUi(t.fingerId) && !Contains(activeTouchIds, t.fingerId))
                    activeTouchIds.push_back(t.fingerId);
                if (Contains(activeTouchIds, t.fingerId) && t.phase == TouchPhase::Moved)
                    turn(rotationSpeed * t.deltaPosition.y * verticalSensitivity, t.deltaPosition.x * rotationSpeed);
                if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
                    std::erase(activeTouchIds, t.fingerId);
            }
            if (activeTouchIds.size() > 1 && touches.size() > 1) {
                const Touch& a = touches[0];
                const Touch& b = touches[1];
                float before = Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
                float now = Vector2::Distance(a.position, b.position);
                ZoomCamera((before - now) * zoomSpeed);
            }
        } else {
            // Fingers that went without an end phase (focus lost) must not stay active.
            activeTouchIds.clear();
            if (input->GetMouseButtonDown(0) && !overUi(-1)) isRotatingWithMouse = true;
            if (input->GetMouseButtonUp(0) || !input->GetMouseButton(0)) isRotatingWithMouse = false;
            if (isRotatingWithMouse) {
                Vector2 m = input->MouseDelta();
                turn(rotationSpeed * m.y * verticalSensitivity * 10.0f, m.x * rotationSpeed * 10.0f);
            }
        }
        // The wheel is the desktop's pinch: one step away from the player per notch pulled back.
        Vector2 wheel = input->MouseScrollDelta();
        if (wheel.y != 0 && !overUi(-1)) ZoomCamera(-wheel.y * 0.5f);
    }

    void Place() {
        Vector3 at = target->transform().Position();
        Transform& camera = this->transform();
        camera.SetPosition(at + Direction(currentVerticalAngle, currentHorizontalAngle) * currentDistance);
        camera.LookAt(at);
    }
};

} // namespace bramble
