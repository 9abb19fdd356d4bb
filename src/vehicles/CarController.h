#pragma once
#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "player/JoystickScript.h"
#include <vector>

namespace bramble {

class VehicleScript;

// A car on four wheel colliders: it turns towards the joystick's direction relative to the
// camera, the rear wheels (entries 2 and 3) push up to maxSpeed, and every wheel brakes as soon
// as the stick is released. On a vehicle it drives only while that vehicle is driven from this
// device; elsewhere its body follows the network and the wheels just show where they are.
class CarController : public Component {
public:
    std::vector<Ref<GameObject>> wheelTransforms; // the wheel models
    std::vector<Ref<WheelCollider>> wheelColliders;
    float maxSpeed = 12.0f;
    float maxMotorTorque = 5000.0f;
    float brakeTorque = 3000.0f;
    float rotationSpeed = 1.5f;
    Ref<JoystickScript> joystick;
    Ref<Rigidbody> carRigidbody;
    BRAMBLE_FIELDS(CarController, wheelTransforms, wheelColliders, maxSpeed, maxMotorTorque, brakeTorque, rotationSpeed,
                   joystick, carRigidbody)

    void OnFirstFrame() override;
    void OnFrame() override;

    // Whether this device's stick moves the car now.
    bool DrivenHere() const;

private:
    void Drive(Vector2 stick, float dt);
    void Coast();
    void PlaceWheels();
    JoystickScript* Stick();
    // Hands the body to the simulation while driven here, back to its vehicle's parked state
    // when that ends.
    void TakeBody(bool driving);
    void ReportGround();
    Ref<VehicleScript> vehicle_;
    bool drivingBody_ = false;
};

} // namespace bramble
