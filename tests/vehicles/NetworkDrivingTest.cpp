/*
 * Drives a shared vehicle in a game of one host and one or two visitors, and checks that all
 * devices agree on who is seated and where the vehicle is. Entering is asked for on a visitor's
 * device and settled by the host, so the tests step all devices before looking at the result.
 * Ownership goes to the driver, whose device then moves the vehicle while the other copies follow.
 * Device 0 is the host throughout, and visitors count from 1.
 */
#include "engine/net/NetworkObject.h"
#include "player/PlayerHand.h"
#include "support/TestDevice.h"
#include "vehicles/DriveKeys.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Flat;

// Holds one networked game per test. A test calls Start before using the devices, and sets
// vehicleName_ before that if it wants another vehicle than the truck.
class DrivingOnline : public ::testing::Test {
protected:
    void Start(int visitors) {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        devices_ = net_->AddHostAndVisitors(visitors);
        ASSERT_TRUE(net_->PlayTogether());
        // Gives the players time to appear on each device before they are checked below.
        net_->StepAll(30);
        for (auto* d : devices_)
            ASSERT_NE(d->Player(), nullptr);
        for (auto* d : devices_) {
            VehicleScript* truck = test::Vehicle(*d, vehicleName_);
            ASSERT_NE(truck, nullptr);
            ASSERT_TRUE(truck->IsSpawned());
        }
    }
    test::GameDevice& D(size_t i) { return *devices_[i]; }
    // Returns the copy on device i of whichever vehicle vehicleName_ names, so it is not always
    // the truck.
    VehicleScript& Truck(size_t i) { return *test::Vehicle(D(i), vehicleName_); }
    // Reads whether the detector that offers the panel is active; no player has to stand near the
    // vehicle.
    bool PromptShown(size_t i) { return Truck(i).AssociatedProximityDetector->ActiveSelf(); }
    // The host's copy of device i's player.
    PlayerHandler* HostCopyOf(size_t i) {
        // The network id is the same on each device, so it finds the host's counterpart of this
        // player. The result is null if the host has no such object, which Seated accepts.
        uint64_t id = D(i).Player()->NetworkObjectId();
        NetworkObject* o = net_->Manager(0).FindSpawnedObject(id);
        return o ? o->gameObject().GetComponent<PlayerHandler>() : nullptr;
    }
    // Calls the vehicle directly instead of walking up to its panel. The seat depends on the
    // host's answer, so step all devices before checking it.
    void Enter(size_t i) {
        D(i).With([&] { Truck(i).EnterVehicle(); });
    }
    // Holds keys on one device while every device steps.
    void Hold(size_t i, std::vector<KeyCode> keys, int frames) {
        auto* input = D(i)->GetModule<InputModule>();
        for (int f = 0; f < frames; ++f) {
            InputFrame frame;
            frame.keysHeld = keys;
            input->QueueFrame(frame);
            net_->StepAll();
        }
    }
    // Looks at vehicleController and not at IsDriving, so it can be asked of the host's copy as
    // well as of the player's own. A null player counts as not seated.
    bool Seated(PlayerHandler* p) { return p && p->vehicleController; }

    std::string vehicleName_ = "Truck";
    // Declared before net_ so that it is destroyed after it: the games are gone before their
    // directory is.
    test::TempDir dir_;
    std::unique_ptr<test::NetworkGame> net_;
    std::vector<test::GameDevice*> devices_;
};

TEST_F(DrivingOnline, AVisitorDrivesTheHostSeesItMoveAndTheHandOverHoldsAfterLeaving) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    EXPECT_TRUE(PromptShown(0));
    Enter(1);
    net_->StepAll(10);
    ASSERT_TRUE(D(1).Player()->IsDriving);
    EXPECT_TRUE(Seated(D(1).Player())) << "seated on its own device once the host answered";
    EXPECT_TRUE(Seated(HostCopyOf(1))) << "and on the host";
    EXPECT_TRUE(Truck(1).GetNetworkObject()->IsOwner()) << "the truck is handed to the driver";
    EXPECT_FALSE(PromptShown(0)) << "nobody else may open it";
    EXPECT_FALSE(PromptShown(1));

    // Taken from the host's copy, which matches the visitor's while the truck is parked.
    Vector3 start = Truck(0).transform().Position();
    Hold(1, {KeyCode::W}, 60);
    Hold(1, {}, 2);
    Vector3 driven = Truck(1).transform().Position();
    EXPECT_GT(Flat(driven - start).Magnitude(), 15.0f) << "the visitor drove it";
    net_->StepAll(60); // the last poses arrive and the host's copy glides there
    EXPECT_LT(Vector3::Distance(Truck(0).transform().Position(), Truck(1).transform().Position()), 0.5f)
        << "the host sees it where the driver has it";

    D(1).With([&] { D(1).Player()->Hand()->DropItem(); }); // the exit button
    // Leaving also has to travel to the host and back before both devices show the prompt again.
    net_->StepAll(10);
    EXPECT_FALSE(D(1).Player()->IsDriving);
    EXPECT_FALSE(Seated(D(1).Player()));
    EXPECT_FALSE(Seated(HostCopyOf(1)));
    EXPECT_TRUE(PromptShown(0));
    EXPECT_TRUE(PromptShown(1));
    EXPECT_TRUE(Truck(1).GetNetworkObject()->IsOwner()) << "it stays with its last driver";
    // Parked again on both devices, in one place.
    net_->StepAll(4 * 60);
    // On foot beside it on both devices, not taken back to where the drive began.
    for (PlayerHandler* p : {D(1).Player(), HostCopyOf(1)})
        EXPECT_LT(Flat(p->transform().Position() - Truck(1).transform().Position()).Magnitude(), 8.0f)
            << p->transform().Position().x << "," << p->transform().Position().z;
    EXPECT_TRUE(Truck(1).SinkRigidbody->IsKinematic());
    EXPECT_LT(Vector3::Distance(Truck(0).transform().Position(), Truck(1).transform().Position()), 0.5f);
}

TEST_F(DrivingOnline, AVisitorDrivesTheWheelCarOnItsOwnDeviceAndTheHostSeesItMove) {
    // Must come before Start, which looks the vehicle up by this name on each device.
    vehicleName_ = "Roadster";
    ASSERT_NO_FATAL_FAILURE(Start(1));
    Enter(1);
    net_->StepAll(10);
    ASSERT_TRUE(Seated(D(1).Player()));
    ASSERT_TRUE(Truck(1).GetNetworkObject()->IsOwner());
    Vector3 start = Truck(0).transform().Position();
    Hold(1, {KeyCode::W}, 50);
    // Checked with the key just held: the owner's body is simulated, while the host's stays
    // kinematic so that its own physics doesn't work against the incoming poses.
    EXPECT_FALSE(Truck(1).SinkRigidbody->IsKinematic()) << "the driver's wheels carry it";
    EXPECT_TRUE(Truck(0).SinkRigidbody->IsKinematic()) << "the host's copy follows the driver's poses";
    // Letting go for 60 frames allows the car to slow down, so the two copies can be compared
    // closely.
    Hold(1, {}, 60);
    Vector3 driven = Truck(1).transform().Position();
    EXPECT_GT(Flat(driven - start).Magnitude(), 6.0f) << "the visitor drove it";
    net_->StepAll(30);
    EXPECT_LT(Vector3::Distance(Truck(0).transform().Position(), Truck(1).transform().Position()), 0.3f)
        << "the host sees it where the driver has it";
    EXPECT_GT(Flat(Truck(0).transform().Position() - start).Magnitude(), 6.0f);
    // Out again: on foot beside the car on both devices.
    D(1).With([&] { D(1).Player()->Hand()->DropItem(); });
    net_->StepAll(60);
    EXPECT_FALSE(D(1).Player()->IsDriving);
    for (PlayerHandler* p : {D(1).Player(), HostCopyOf(1)})
        EXPECT_LT(Flat(p->transform().Position() - Truck(1).transform().Position()).Magnitude(), 8.0f)
            << p->transform().Position().x << "," << p->transform().Position().z;
}

TEST_F(DrivingOnline, TwoVisitorsEnteringAtOnceTheHostSeatsOneTheOtherStaysOnFoot) {
    ASSERT_NO_FATAL_FAILURE(Start(2));
    // No device steps between the two calls, so both visitors ask before either can learn that the
    // seat is taken.
    Enter(1);
    Enter(2);
    net_->StepAll(15);
    PlayerHandler* first = HostCopyOf(1);
    PlayerHandler* second = HostCopyOf(2);
    // Comparing two bools with != is true when exactly one holds; either visitor may win.
    ASSERT_TRUE(Seated(first) != Seated(second)) << "exactly one is seated on the host";
    // The visitors are devices 1 and 2, so 3 minus the winner gives the other one.
    size_t winner = Seated(first) ? 1 : 2, loser = 3 - winner;
    EXPECT_TRUE(D(winner).Player()->IsDriving);
    EXPECT_TRUE(Seated(D(winner).Player()));
    PlayerHandler& lost = *D(loser).Player();
    EXPECT_FALSE(lost.IsDriving);
    EXPECT_FALSE(Seated(&lost));
    // The loser must be fully on foot: a leftover parent or a disabled controller would leave the
    // player stuck to the truck.
    EXPECT_EQ(lost.transform().Parent(), nullptr);
    EXPECT_TRUE(lost.characterController->Enabled()) << "walks on";
    EXPECT_FALSE(lost.Hand()->ExitDropButton->ActiveSelf());
    EXPECT_TRUE(Truck(winner).GetNetworkObject()->IsOwner());
    EXPECT_FALSE(Truck(loser).GetNetworkObject()->IsOwner());
    // Nobody seated twice: on every device the truck carries one player.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Truck(i).gameObject().GetComponentsInChildren<PlayerHandler>(true).size(), 1u)
            << "device " << i;
    // When the winner leaves, the loser has the prompt again.
    D(winner).With([&] { D(winner).Player()->Hand()->DropItem(); });
    // The winner's exit has to reach the loser's device before its prompt returns.
    net_->StepAll(10);
    EXPECT_TRUE(PromptShown(loser));
    Enter(loser);
    net_->StepAll(10);
    EXPECT_TRUE(Seated(HostCopyOf(loser)));
}

TEST_F(DrivingOnline, ADriverWhoDisconnectsLeavesTheVehicleParkedWhereItStands) {
    ASSERT_NO_FATAL_FAILURE(Start(2));
    Enter(1);
    net_->StepAll(10);
    ASSERT_TRUE(Seated(HostCopyOf(1)));
    Hold(1, {KeyCode::W}, 30);
    Hold(1, {}, 2);
    net_->StepAll(5);
    // Read after the keys are released and a few more steps have run, as the place where the truck
    // should stay.
    Vector3 left = Truck(0).transform().Position();
    // Ends the visitor's session without leaving the truck first, so the host has to clear the
    // seat by itself. Device 1 is not looked at after this.
    D(1).With([&] { net_->Manager(1).Shutdown(); });
    net_->StepAll(30);
    VehicleScript& truck = Truck(0);
    EXPECT_TRUE(PromptShown(0));
    EXPECT_TRUE(PromptShown(2)) << "for everyone";
    EXPECT_TRUE(truck.SinkRigidbody->IsKinematic()) << "parked";
    EXPECT_FALSE(truck.car->Enabled());
    // Client id 0 is the host; the departed driver must not remain the owner, or nobody would be
    // simulating the truck.
    EXPECT_EQ(truck.GetNetworkObject()->OwnerClientId(), 0u) << "back with the host";
    EXPECT_LT(Vector3::Distance(truck.transform().Position(), left), 0.5f) << "where it stands";
    // The departed player's object must not stay behind under the truck, where it would look like
    // a driver.
    EXPECT_TRUE(truck.gameObject().GetComponentsInChildren<PlayerHandler>(true).empty());
    // And someone else can drive it.
    Enter(2);
    // A second visitor getting the seat shows that the host no longer counts it as taken.
    net_->StepAll(10);
    EXPECT_TRUE(Seated(HostCopyOf(2)));
}

} // namespace
} // namespace bramble
