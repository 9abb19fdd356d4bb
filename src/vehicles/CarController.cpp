/*
 * Each frame this decides whether this device drives the car, then steers and powers it or brakes
 * it, and at the end copies the simulated wheels onto their models. The order matters: the body is
 * handed to the simulation before any torque is set, and the models are placed last. Torque and
 * brake values stay on the wheel colliders between frames, so both the driven and the undriven
 * path write them anew.
 */
#include "vehicles/CarController.h"
#include "engine/core/Device.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "player/PlayerHandler.h"
#include "player/PlayerMovement.h"
#include "vehicles/VehicleScript.h"

namespace bramble {

namespace {

// On the horizontal plane, unit length (or zero).
Vector3 FlatUnit(Vector3 v) {
    // Height is dropped before normalizing, so a camera pitched steeply down still gives a
    // full-length heading.
    return Vector3{v.x, 0, v.z}.Normalized();
}

} // namespace

void CarController::OnFirstFrame() {
    if (!carRigidbody) carRigidbody = GetComponent<Rigidbody>();
    vehicle_ = GetComponent<VehicleScript>();
}

bool CarController::DrivenHere() const {
    // On its own, with no vehicle around it, the car is always the stick's.
    return !vehicle_ || vehicle_->DrivenFromHere();
}

// The lookup is repeated until the player and its movement exist, then the found stick is kept in
// joystick.
JoystickScript* CarController::Stick() {
    if (!joystick)
        if (PlayerHandler* player = PlayerHandler::Instance())
            if (PlayerMovement* walk = player->Movement()) joystick = walk->joystick;
    return joystick.Get();
}

void CarController::OnFrame() {
    float dt = device().GetTime().deltaTime;
    bool driving = DrivenHere();
    TakeBody(driving);
    // A sunk car has lost its wheels' footing: it lies where it sank to.
    bool sunk = vehicle_ && vehicle_->SinkBoxCollider && !vehicle_->SinkBoxCollider->Enabled();
    // The comparison holds only for a wheel in the wrong state, so SetEnabled runs on a change and
    // not every frame.
    for (auto& wheel : wheelColliders)
        if (wheel && wheel->Enabled() == sunk) wheel->SetEnabled(!sunk);
    if (driving) {
        JoystickScript* stick = Stick();
        // A missing stick reads as zero, which Drive takes as released, so the car brakes.
        Drive(stick ? stick->joystickvector : Vector2{}, dt);
        ReportGround();
    } else {
        Coast();
    }
    PlaceWheels();
}

void CarController::TakeBody(bool driving) {
    // Without a body drivingBody_ stays as it was, so the handover is tried again once there is
    // one.
    if (driving == drivingBody_ || !carRigidbody) return;
    drivingBody_ = driving;
    if (driving) {
        carRigidbody->SetIsKinematic(false);
        carRigidbody->SetUseGravity(true);
        carRigidbody->WakeUp();
    }
    // Leaving: the vehicle's own settling and freezing take the body from here.
}

void CarController::Drive(Vector2 stick, float dt) {
    // Squared length: 1e-10 stands for a deflection of 0.00001.
    bool held = stick.SqrMagnitude() >= 1e-10f;
    if (held) {
        Vector3 forward{0, 0, 1}, right{1, 0, 0};
        if (Camera* cam = Camera::Main(device())) {
            forward = FlatUnit(cam->transform().Forward());
            right = FlatUnit(cam->transform().Right());
        }
        // Normalizing drops how far the stick is pushed: (0.3, 0.4) steers exactly like (0.6,
        // 0.8).
        Vector3 direction = FlatUnit(forward * stick.y + right * stick.x);
        Vector3 facing = FlatUnit(transform().Forward());
        if (direction.SqrMagnitude() > 0 && facing.SqrMagnitude() > 0) {
            // Only the heading turns: the body keeps the tilt of the ground it stands on.
            Quaternion current = transform().Rotation();
            Quaternion target = Quaternion::FromToRotation(facing, direction) * current;
            // The turn covers a share of the remaining angle: at speed 1.5 and dt 0.02 that is 3%,
            // so 90 degrees shrinks by 2.7 in the first frame and by less in each one after.
            transform().SetRotation(Quaternion::Slerp(current, target, dt * rotationSpeed));
        }
        float speed = carRigidbody ? carRigidbody->Velocity().Magnitude() : 0.0f;
        // At maxSpeed the push stops but the brakes stay off while the stick is held, so the car
        // rolls on until it is slower again.
        float torque = speed < maxSpeed ? maxMotorTorque : 0.0f;
        for (size_t i = 2; i < wheelColliders.size() && i < 4; ++i)
            if (wheelColliders[i]) wheelColliders[i]->motorTorque = torque;
    }
    // Torque is set above only while the stick is held, so releasing it must clear the old value
    // here.
    for (auto& wheel : wheelColliders) {
        if (!wheel) continue;
        if (!held) wheel->motorTorque = 0;
        wheel->brakeTorque = held ? 0.0f : brakeTorque;
    }
}

void CarController::Coast() {
    for (auto& wheel : wheelColliders)
        if (wheel) {
            wheel->motorTorque = 0;
            wheel->brakeTorque = brakeTorque;
        }
}

void CarController::PlaceWheels() {
    // Models and colliders pair up by index; extra entries in the longer list are left alone.
    size_t n = std::min(wheelTransforms.size(), wheelColliders.size());
    for (size_t i = 0; i < n; ++i) {
        if (!wheelTransforms[i] || !wheelColliders[i]) continue;
        Vector3 position;
        Quaternion rotation;
        wheelColliders[i]->GetWorldPose(position, rotation);
        wheelTransforms[i]->transform().SetPosition(position);
        // Multiplied on the right, the quarter turn is about the wheel's own forward axis; on the
        // left it would be about the world's.
        wheelTransforms[i]->transform().SetRotation(rotation * Quaternion::AngleAxis(90, Vector3::Forward()));
    }
}

void CarController::ReportGround() {
    if (!vehicle_) return;
    // The wheels roll on whatever is under them; the sea counts as touching water.
    RaycastHit hit;
    // The ray starts half a unit up the car's own axis and runs 3 units straight down, so on a
    // level car it reaches 2.5 below the origin.
    Vector3 from = transform().Position() + transform().Up() * 0.5f;
    bool grounded = false;
    for (auto& wheel : wheelColliders)
        grounded = grounded || (wheel && wheel->IsGrounded());
    if (!grounded) return;
    if (Physics::Raycast(device(), from, Vector3::Down(), hit, 3.0f) && hit.collider &&
        hit.collider->AttachedRigidbody() != carRigidbody.Get())
        vehicle_->GroundContact(hit.collider->gameObject().CompareTag("Water"));
}

} // namespace bramble
