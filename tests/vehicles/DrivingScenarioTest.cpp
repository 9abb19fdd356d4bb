/*
 * Plays whole drives in the loaded scene with a single device: getting in through the panel,
 * steering with keys, leaving, sinking at sea and drowning. Entering parents the player to the
 * truck and switches its controller off, and leaving or drowning has to undo both. Timed checks
 * count steps at 60 to the second and sit on either side of the moment when the state should
 * change.
 */
#include "engine/physics/Physics.h"
#include "engine/ui/Text.h"
#include "player/PlayerHand.h"
#include "player/PlayerMovement.h"
#include "support/WalkRig.h"
#include "vehicles/DriveKeys.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Flat;
using test::HoldKeys;

// GoogleTest builds a new fixture for each test, so each one loads its own game and starts with
// the player landed at the spawn point.
class DrivingScenario : public ::testing::Test {
protected:
    PlayerHandler& Player() { return rig_.Player(); }
    test::GameDevice& Game() { return rig_.Game(); }
    VehicleScript& Truck() {
        VehicleScript* v = test::Vehicle(Game(), "Truck");
        EXPECT_NE(v, nullptr);
        return *v;
    }
    // A failed ASSERT in the helper returns only from the helper, so tests wrap this call in a
    // NO_FATAL_FAILURE check to notice it.
    void EnterThroughPrompt(VehicleScript& vehicle) { test::EnterThroughPrompt(rig_, vehicle); }
    std::string ExitDropLabel() {
        // Passing true takes in inactive children: the label is also read after leaving, when the
        // button is hidden.
        Text* label = Player().Hand()->ExitDropButton->GetComponentInChildren<Text>(true);
        return label ? label->text : "(no label)";
    }

    test::WalkRig rig_;
};

TEST_F(DrivingScenario, EnterDriveTurnLeaveAndTheTruckSettlesParked) {
    VehicleScript& truck = Truck();
    ASSERT_NO_FATAL_FAILURE(EnterThroughPrompt(truck));
    ASSERT_TRUE(Player().IsDriving);
    EXPECT_TRUE(truck.IsBeingDriven);
    EXPECT_TRUE(truck.car->Enabled());
    EXPECT_FALSE(Player().characterController->Enabled());
    EXPECT_EQ(Player().transform().Parent(), &truck.transform());
    // The seat is a fixed spot in the truck's own space, two units along its forward axis.
    EXPECT_NEAR(Vector3::Distance(Player().transform().LocalPosition(), {0, 0, 2}), 0, 1e-4f);
    EXPECT_EQ(Player().Movement()->MovementSpeed, 20.0f);
    EXPECT_TRUE(Player().Hand()->ExitDropButton->ActiveSelf());
    EXPECT_EQ(ExitDropLabel(), "EXIT") << "while driving the button leaves the vehicle";

    // Forward along the camera for one second: 20 units over the meadow.
    HoldKeys(Game(), {KeyCode::W}, 2); // the stick follows the key a frame later
    // Direction and start are sampled after the lead-in frames, so all 60 measured frames have the
    // stick already pushed.
    Vector3 forward = Flat(Camera::Main(Game().device())->transform().Forward()).Normalized();
    Vector3 start = truck.transform().Position();
    HoldKeys(Game(), {KeyCode::W}, 60);
    Vector3 moved = Flat(truck.transform().Position() - start);
    // A speed of 20 units a second over 60 frames gives 20 units; 18.5 to 21.5 passes. Height is
    // flattened out so slopes don't add to it.
    EXPECT_NEAR(moved.Magnitude(), 20.0f, 1.5f);
    // A dot product of 0.97 allows about 14 degrees between the path and the camera's forward; the
    // 0.95 below allows about 18 for the truck's nose.
    EXPECT_GT(Vector3::Dot(moved.Normalized(), forward), 0.97f);
    EXPECT_GT(Vector3::Dot(Flat(truck.transform().Forward()).Normalized(), forward), 0.95f) << "faces its way";
    // It rides the ground: resting just above it, never sinking in.
    RaycastHit ground;
    ASSERT_TRUE(Physics::Raycast(Game().device(), truck.transform().Position() + Vector3{0, 0.05f, 0}, Vector3::Down(),
                                 ground, 5.0f));
    // The ray starts 0.05 above the truck's origin, so this puts the ground less than 0.35 below
    // that origin.
    EXPECT_LT(ground.distance, 0.4f);

    // Turn: steering right swings the truck round to the camera's right.
    Vector3 right = Flat(Camera::Main(Game().device())->transform().Right()).Normalized();
    HoldKeys(Game(), {KeyCode::D}, 90);
    EXPECT_GT(Vector3::Dot(Flat(truck.transform().Forward()).Normalized(), right), 0.8f);

    // Leave with the exit button: on foot beside the truck at walking speed.
    HoldKeys(Game(), {}, 2);
    // The same call that drops a held item leaves the vehicle while driving, which is why the
    // button's label changes.
    Game().With([&] { Player().Hand()->DropItem(); });
    EXPECT_FALSE(Player().IsDriving);
    EXPECT_EQ(Player().transform().Parent(), nullptr);
    EXPECT_TRUE(Player().characterController->Enabled());
    EXPECT_EQ(Player().Movement()->MovementSpeed, 10.0f);
    EXPECT_FALSE(Player().Hand()->ExitDropButton->ActiveSelf());
    EXPECT_EQ(ExitDropLabel(), "Drop") << "for the next held item";
    // Beside it at the exit spot, standing on the ground there rather than inside it.
    Vector3 beside = truck.transform().TransformPoint(PlayerHandler::ExitSpot());
    EXPECT_LT(Flat(Player().transform().Position() - beside).Magnitude(), 0.5f);
    RaycastHit underfoot;
    // The ray starts inside the player's own height, so the player's controller is passed as the
    // collider to ignore, and triggers are left out as well.
    ASSERT_TRUE(Physics::Raycast(Game().device(), Player().transform().Position() + Vector3{0, 0.3f, 0},
                                 Vector3::Down(), underfoot, 2.0f, LayerMask::DefaultRaycastLayers(),
                                 QueryTriggerInteraction::Ignore, Player().characterController.Get()));
    // Measured from 0.3 above the player's position, the two limits place the ground between 0.15
    // below it and 0.1 above it.
    EXPECT_LT(underfoot.distance, 0.45f) << "feet on the ground";
    EXPECT_GT(underfoot.distance, 0.2f) << "not under it";
    EXPECT_FALSE(truck.IsBeingDriven);
    EXPECT_FALSE(truck.car->Enabled());
    EXPECT_FALSE(truck.SinkRigidbody->IsKinematic()) << "settling";

    // Three seconds later it is frozen where it came to rest, and stays there.
    Game().Step(3 * 60 + 10);
    // The 190 steps run just past three seconds, leaving a little room for the switch back to a
    // kinematic body.
    EXPECT_TRUE(truck.SinkRigidbody->IsKinematic());
    EXPECT_FALSE(truck.SinkRigidbody->UseGravity());
    Vector3 parked = truck.transform().Position();
    Game().Step(120);
    EXPECT_LT(Vector3::Distance(truck.transform().Position(), parked), 1e-3f);
    // Walkable again: the panel comes back.
    EXPECT_NO_FATAL_FAILURE(EnterThroughPrompt(truck));
    EXPECT_TRUE(Player().IsDriving);
}

TEST_F(DrivingScenario, TwoSecondsInTheSeaSinksTheTruckAndTheDriverEndsOnFootAtTheSpawn) {
    VehicleScript& truck = Truck();
    ASSERT_NO_FATAL_FAILURE(EnterThroughPrompt(truck));
    ASSERT_TRUE(Player().IsDriving);
    // Out on the sea, well beyond the beach.
    truck.transform().SetPosition({0, -0.3f, 85});
    // These 110 steps are about 1.8 seconds in the water, just short of the limit; the next 20
    // bring it to about 2.2 seconds.
    Game().Step(60 + 50);
    EXPECT_TRUE(truck.car->Enabled()) << "still afloat before two seconds";
    EXPECT_TRUE(Player().IsDriving);
    Game().Step(20);
    EXPECT_FALSE(truck.car->Enabled()) << "sinking after two seconds";
    EXPECT_FALSE(truck.SinkBoxCollider->Enabled());
    EXPECT_FALSE(truck.SinkRigidbody->IsKinematic());
    EXPECT_TRUE(Player().IsDriving) << "the driver goes a second later";
    // With these 70 steps the total is 200, about 3.3 seconds, which is past the extra second the
    // driver stays aboard.
    Game().Step(70);
    EXPECT_FALSE(Player().IsDriving);
    EXPECT_EQ(Player().transform().Parent(), nullptr);
    // Only the horizontal distance counts, since the player may still be dropping to the ground at
    // the spawn.
    EXPECT_LT(Vector3::Distance(Flat(Player().transform().Position()), Flat(Player().SpawnPosition())), 0.5f);
    EXPECT_LT(truck.transform().Position().y, -0.6f) << "under the sea surface";
    // It comes to rest frozen where it has sunk to; the box stays off.
    Game().Step(4 * 60);
    EXPECT_TRUE(truck.SinkRigidbody->IsKinematic());
    EXPECT_FALSE(truck.SinkBoxCollider->Enabled());
}

TEST_F(DrivingScenario, DryGroundBeforeTwoSecondsResetsTheWaterTiming) {
    VehicleScript& truck = Truck();
    ASSERT_NO_FATAL_FAILURE(EnterThroughPrompt(truck));
    // The spot where the truck was entered serves later as known dry ground.
    Vector3 land = truck.transform().Position();
    truck.transform().SetPosition({0, -0.3f, 85});
    Game().Step(90);
    // The 90 steps are 1.5 seconds; asking only for more than one leaves room for a late first
    // contact with the water.
    EXPECT_GT(truck.waterCollisionTime, 1.0f);
    truck.transform().SetPosition(land + Vector3{0, 0.2f, 0});
    Game().Step(10);
    EXPECT_EQ(truck.waterCollisionTime, 0.0f);
    truck.transform().SetPosition({0, -0.3f, 85});
    Game().Step(90);
    // Added together, the two spells would make three seconds and sink the truck, so this holds
    // only if the time on land cleared the count.
    EXPECT_TRUE(truck.car->Enabled()) << "1.5 s, then land, then 1.5 s: no sinking";
    EXPECT_TRUE(Player().IsDriving);
}

TEST_F(DrivingScenario, DrowningWhileDrivingEndsDrivingFirst) {
    VehicleScript& truck = Truck();
    ASSERT_NO_FATAL_FAILURE(EnterThroughPrompt(truck));
    // The test steps no frames after this call, so the driver must be unseated and moved to the
    // spawn by the call itself. Were the player still parented, the truck would keep carrying it.
    Game().With([&] { Player().Drown(); });
    EXPECT_FALSE(Player().IsDriving);
    EXPECT_EQ(Player().transform().Parent(), nullptr);
    EXPECT_FALSE(truck.IsBeingDriven);
    EXPECT_LT(Vector3::Distance(Player().transform().Position(), Player().SpawnPosition()), 1e-3f);
}

} // namespace
} // namespace bramble
