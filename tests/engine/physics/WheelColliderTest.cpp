/*
 * Builds a four-wheeled car and steps the world to check its suspension, motor, steering, brakes,
 * kinematic parking and idling. The fixture holds the car, its body and its wheels; a test fills
 * them through BuildCar, sets torques or angles, runs frames, then reads poses, speed or step
 * counts back.
 */
#include "engine/physics/WheelCollider.h"
#include "PhysicsTestWorld.h"
#include <cmath>

namespace bramble::test {
namespace {

class WheelColliderTest : public PhysicsTest {
protected:
    // Wheels 0 and 1 are the front pair, 2 and 3 the rear, with even ones on the left; the tests
    // rely on these indices. Speed() needs this call first, as the body pointer is null until
    // then.
    void BuildCar() {
        MakeGround();
        car_ = MakeBox("Car", {0, 1.2f, 0}, {1.8f, 0.5f, 4});
        body_ = car_->AddComponent<Rigidbody>();
        body_->SetMass(1000);
        const Vector3 mounts[4] = {
            {-0.9f, -0.3f, 1.4f}, {0.9f, -0.3f, 1.4f}, {-0.9f, -0.3f, -1.4f}, {0.9f, -0.3f, -1.4f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = device().CreateObject("Wheel" + std::to_string(i), &car_->transform());
            w->transform().SetLocalPosition(mounts[i]);
            wheels_[i] = w->AddComponent<WheelCollider>();
            wheels_[i]->radius = 0.4f;
        }
    }
    float Speed() const { return body_->Velocity().Magnitude(); }

    GameObject* car_ = nullptr;
    Rigidbody* body_ = nullptr;
    WheelCollider* wheels_[4] = {};
};

TEST_F(WheelColliderTest, CarRestsOnItsSuspension) {
    BuildCar();
    for (auto* w : wheels_)
        w->brakeTorque = 1000; // parked
    Frames(120);
    for (auto* w : wheels_) {
        EXPECT_TRUE(w->IsGrounded());
        Vector3 p;
        Quaternion q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, w->radius, 0.05f); // the wheel stands on the ground
    }
    float y = car_->transform().Position().y;
    // The box is 0.5 high, so lying flat its centre would be near 0.25.
    EXPECT_GT(y, 0.6f); // carried by the springs, not lying on the ground
    EXPECT_LT(Speed(), 0.05f);
    Frames(60);
    EXPECT_NEAR(car_->transform().Position().y, y, 0.02f);
}

TEST_F(WheelColliderTest, MotorDrivesSteeringTurnsBrakesStop) {
    BuildCar();
    Frames(60);
    wheels_[2]->motorTorque = wheels_[3]->motorTorque = 800;
    Frames(120);
    Vector3 p = car_->transform().Position();
    EXPECT_GT(p.z, 1.0f); // forward is +z
    EXPECT_NEAR(p.x, 0.0f, 0.2f);
    EXPECT_GT(body_->Velocity().z, 1.0f);

    // Rolling forward turns the wheels about their axle; steering turns the front ones right.
    wheels_[0]->steerAngle = wheels_[1]->steerAngle = 25;
    Frames(90);
    EXPECT_GT(car_->transform().Position().x, p.x + 0.5f);
    Vector3 wp;
    Quaternion wq;
    wheels_[0]->GetWorldPose(wp, wq);
    // The axle turns with the steering but not with the rolling.
    Vector3 axle = wq * Vector3::Right();
    Vector3 carRight = car_->transform().Right();
    // Both directions are flattened onto the ground plane, so the body's pitch and roll don't
    // disturb the angle.
    EXPECT_NEAR(
        Vector3::SignedAngle(Vector3{carRight.x, 0, carRight.z}, Vector3{axle.x, 0, axle.z}, Vector3::Up()),
        25.0f, 1.0f);

    for (auto* w : wheels_) {
        w->motorTorque = 0;
        w->steerAngle = 0;
        w->brakeTorque = 3000;
    }
    float before = Speed();
    // Without real speed here, the brake check below would pass on a car that never moved.
    ASSERT_GT(before, 1.0f);
    Frames(180);
    EXPECT_LT(Speed(), 0.2f);
}

TEST_F(WheelColliderTest, ParkedKinematicCarStaysPutAndDrivesOnceReleased) {
    BuildCar();
    body_->SetIsKinematic(true);
    for (auto* w : wheels_)
        w->motorTorque = 500;
    Frames(60);
    EXPECT_EQ(car_->transform().Position(), (Vector3{0, 1.2f, 0}));
    // The motor torque of 500 is still set, so the release alone must get the car going.
    body_->SetIsKinematic(false);
    Frames(120);
    Vector3 p = car_->transform().Position();
    // An infinite z would pass the distance check below, and a bad x or y would not show there.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GT(p.z, 0.5f);
    EXPECT_TRUE(wheels_[0]->IsGrounded());
}

// A parked car on a plot must not keep every other frame simulating; placing it is still a move.
TEST_F(WheelColliderTest, AParkedCarLetsTheWorldIdleUntilItIsPlaced) {
    BuildCar();
    body_->SetIsKinematic(true);
    Frames(30);
    // Counted only after 30 frames, so that steps spent on the newly built car don't matter.
    uint64_t steps = world_->SimulatedSteps();
    Frames(60);
    EXPECT_EQ(world_->SimulatedSteps(), steps) << "nothing moves";
    car_->transform().SetPosition({0, 1.2f, 3});
    Frames(2);
    EXPECT_GT(world_->SimulatedSteps(), steps);
    Vector3 wheel;
    Quaternion turn;
    wheels_[0]->GetWorldPose(wheel, turn);
    // Wheel 0 is mounted 1.4 ahead of the car's centre, so it belongs at z = 4.4.
    EXPECT_NEAR(wheel.z, 3 + 1.4f, 0.05f) << "the wheels' drawn pose came along";
}

} // namespace
} // namespace bramble::test
