/*
 * Drives the Roadster with held keys and checks how it rides, steers, brakes, parks and sinks. The
 * fixture gets the player in through the prompt and lets the car drop onto its springs, so a test
 * body starts with a driven, settled car. Timed steps are reckoned at 60 frames to the second.
 * Directions are compared flat and against the camera, since the stick steers relative to the
 * camera's view rather than to the car's own heading.
 */
#include "engine/render/Camera.h"
#include "player/PlayerHand.h"
#include "support/WalkRig.h"
#include "vehicles/CarController.h"
#include "vehicles/DriveKeys.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Flat;
using test::HoldKeys;

class WheelCar : public ::testing::Test {
protected:
    void SetUp() override {
        vehicle_ = test::Vehicle(Game(), "Roadster");
        ASSERT_NE(vehicle_, nullptr);
        car_ = vehicle_->GetComponent<CarController>();
        ASSERT_NE(car_, nullptr);
        ASSERT_EQ(car_->wheelColliders.size(), 4u);
        // A fatal assertion inside a helper only returns from that helper; this wrapper stops
        // SetUp as well, before the driving state is relied on.
        ASSERT_NO_FATAL_FAILURE(test::EnterThroughPrompt(rig_, *vehicle_));
        ASSERT_TRUE(rig_.Player().IsDriving);
        HoldKeys(Game(), {}, 40); // down onto its springs
    }
    test::GameDevice& Game() { return rig_.Game(); }
    float Speed() const { return car_->carRigidbody->Velocity().Magnitude(); }
    Vector3 Heading() const { return Flat(car_->transform().Forward()).Normalized(); }
    // Height is removed before normalising, so that a tilted camera does not shrink the dot
    // products with Heading. Callers negate the right vector to get left.
    Vector3 CameraFlat(bool right) {
        Transform& cam = Camera::Main(Game().device())->transform();
        return Flat(right ? cam.Right() : cam.Forward()).Normalized();
    }

    test::WalkRig rig_;
    VehicleScript* vehicle_ = nullptr;
    CarController* car_ = nullptr;
};

TEST_F(WheelCar, RollsOnItsSpringsWithTheDriverSeatedAndTheSeatNeverMoving) {
    EXPECT_FALSE(car_->carRigidbody->IsKinematic()) << "the simulation carries a driven wheel car";
    EXPECT_FALSE(vehicle_->car->Enabled()) << "its controller is only the seat";
    EXPECT_EQ(rig_.Player().transform().Parent(), &vehicle_->car->transform());
    for (auto& wheel : car_->wheelColliders)
        EXPECT_TRUE(wheel->IsGrounded());
    EXPECT_LT(Speed(), 0.3f) << "standing still with the stick released";
    // The wheel models follow their colliders.
    Vector3 p;
    Quaternion q;
    car_->wheelColliders[0]->GetWorldPose(p, q);
    EXPECT_LT(Vector3::Distance(car_->wheelTransforms[0]->transform().Position(), p), 1e-3f);
}

TEST_F(WheelCar, AcceleratesTurnsTowardsTheStickHoldsItsTopSpeedAndBrakes) {
    car_->maxSpeed = 6; // a top speed it reaches well inside the open meadow ahead
    Vector3 forward = CameraFlat(false);
    Vector3 start = car_->transform().Position();
    HoldKeys(Game(), {KeyCode::W}, 10);
    float early = Speed();
    EXPECT_EQ(car_->wheelColliders[2]->motorTorque, car_->maxMotorTorque);
    EXPECT_EQ(car_->wheelColliders[3]->motorTorque, car_->maxMotorTorque);
    EXPECT_EQ(car_->wheelColliders[0]->motorTorque, 0.0f) << "the front wheels are not driven";
    HoldKeys(Game(), {KeyCode::W}, 10);
    float later = Speed();
    EXPECT_GT(early, 0.5f);
    // Ten frames are a sixth of a second, so a gain of more than 1.0 means an average acceleration
    // above 6 per second.
    EXPECT_GT(later, early + 1.0f) << "still gathering speed";

    // Held long enough it faces the way the stick points and rolls that way, never past top speed.
    float fastest = 0;
    // Stepped one frame at a time so that a brief overshoot is caught; with a top speed of 6 the
    // peak must lie between 4.8 and 6.9.
    for (int i = 0; i < 100; ++i) {
        HoldKeys(Game(), {KeyCode::W}, 1);
        fastest = std::max(fastest, Speed());
    }
    EXPECT_GT(Vector3::Dot(Heading(), forward), 0.97f);
    EXPECT_GT(Vector3::Dot(Flat(car_->carRigidbody->Velocity()).Normalized(), forward), 0.9f);
    EXPECT_GT(fastest, car_->maxSpeed * 0.8f);
    EXPECT_LT(fastest, car_->maxSpeed * 1.15f);

    // Back at the start, steering left swings it round to the camera's left (inland).
    car_->transform().SetPosition(start);
    // Cleared so that the turn to the left starts from rest and not with speed kept from the
    // forward run.
    car_->carRigidbody->SetVelocity({});
    Vector3 left = -CameraFlat(true);
    HoldKeys(Game(), {KeyCode::A}, 150);
    EXPECT_GT(Vector3::Dot(Heading(), left), 0.8f);
    EXPECT_GT(Vector3::Dot(Flat(car_->carRigidbody->Velocity()).Normalized(), left), 0.7f);

    // Released: every wheel brakes and none drives; it comes to a stop.
    HoldKeys(Game(), {}, 3);
    for (auto& wheel : car_->wheelColliders) {
        EXPECT_EQ(wheel->motorTorque, 0.0f);
        EXPECT_EQ(wheel->brakeTorque, car_->brakeTorque);
    }
    HoldKeys(Game(), {}, 180);
    EXPECT_LT(Speed(), 0.5f);
}

TEST_F(WheelCar, LeftItSettlesOnItsWheelsAndIsFrozenThreeSecondsLater) {
    HoldKeys(Game(), {KeyCode::W}, 60);
    // Driving must end within the call itself: both flags are read with no Step in between.
    Game().With([&] { rig_.Player().Hand()->DropItem(); });
    EXPECT_FALSE(rig_.Player().IsDriving);
    EXPECT_FALSE(vehicle_->IsBeingDriven);
    Game().Step(3 * 60 + 10);
    EXPECT_TRUE(car_->carRigidbody->IsKinematic());
    Vector3 parked = car_->transform().Position();
    // Its prompt is back and pressing W on foot does not move it.
    HoldKeys(Game(), {KeyCode::W}, 60);
    EXPECT_LT(Vector3::Distance(car_->transform().Position(), parked), 1e-3f);
    EXPECT_TRUE(vehicle_->AssociatedProximityDetector->ActiveSelf());
}

TEST_F(WheelCar, TwoSecondsOnTheSeaSinksItAndTheDriverEndsAtTheSpawn) {
    car_->transform().SetPosition({0, -0.4f, 85});
    car_->carRigidbody->SetVelocity({});
    // 90 frames are 1.5 seconds, short of the two; the 40 that follow make about 2.2, just past
    // them.
    Game().Step(90);
    EXPECT_TRUE(vehicle_->SinkBoxCollider->Enabled()) << "afloat on its wheels for under two seconds";
    EXPECT_GT(vehicle_->waterCollisionTime, 1.0f);
    Game().Step(40);
    EXPECT_FALSE(vehicle_->SinkBoxCollider->Enabled()) << "sinking after two seconds";
    // At 200 frames, about 3.3 seconds after the car was put on the sea, the driver must be out;
    // the car itself gets another second to go under.
    Game().Step(70);
    EXPECT_FALSE(rig_.Player().IsDriving);
    EXPECT_LT(Vector3::Distance(Flat(rig_.Player().transform().Position()), Flat(rig_.Player().SpawnPosition())), 0.5f);
    Game().Step(60);
    EXPECT_LT(car_->transform().Position().y, -1.0f) << "gone under, not riding the surface";
}

} // namespace
} // namespace bramble
