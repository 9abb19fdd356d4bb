/*
 * Buys the store's vehicle, gate and ferry through their pedestals and checks what a purchase
 * costs and leaves standing, first on one device and then between a host and a visitor. Pedestals
 * are looked up by number and bought cars by their clone name, so the tests lean on the object
 * names in the store content. Purchases and money changes run inside the device's With, and frames
 * are stepped before the outcome is read. In the network tests the visitor buys and both devices
 * must show the result.
 */
#include "economy/StorePedestalScript.h"
#include "engine/animation/Animator.h"
#include "engine/net/NetworkObject.h"
#include "support/GameScenario.h"
#include "support/TestDevice.h"
#include "vehicles/DriveKeys.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// The store's vehicle pedestal, gate and ferry, by place in the ring (see the store content).
constexpr int kVehiclePedestal = 9, kGatePedestal = 10, kFerryPedestal = 11;

// Null means that no object of that name exists or that it carries no pedestal script, so callers
// assert on the result before using it. Index 9 looks for "StorePedestal9".
StorePedestalScript* Pedestal(test::GameDevice& game, int i) {
    GameObject* g = game.With([&] { return game->Find("StorePedestal" + std::to_string(i)); });
    return g ? g->GetComponent<StorePedestalScript>() : nullptr;
}

// The exact match on the clone name leaves out a car named plain "Roadster", so the size is the
// number of bought cars still standing.
std::vector<VehicleScript*> Bought(test::GameDevice& game) {
    std::vector<VehicleScript*> out;
    for (VehicleScript* v : game->FindObjectsOfType<VehicleScript>())
        if (v->gameObject().Name() == "Roadster(Clone)") out.push_back(v);
    return out;
}

TEST(StoreVehicles, ABoughtCarWaitsAtItsPlaceAndTheNextOneReplacesItUnlessSomeoneDrivesIt) {
    test::WalkRig rig;
    test::GameDevice& game = rig.Game();
    StorePedestalScript* pedestal = Pedestal(game, kVehiclePedestal);
    ASSERT_NE(pedestal, nullptr);
    ASSERT_TRUE(pedestal->IsVehicle);
    // Money for three purchases and 5 over: after the first, two prices and the 5 must remain,
    // which shows that exactly one price was taken.
    game.With([&] { rig.Player().Money = pedestal->ItemCost * 3 + 5; });
    game.With([&] { pedestal->BuyItem(); });
    game.Step(30);
    auto first = Bought(game);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(rig.Player().Money, pedestal->ItemCost * 2 + 5);
    EXPECT_LT(Vector3::Distance(first[0]->transform().Position(), pedestal->VehicleAnchorPoint->transform().Position()),
              0.6f);

    game.With([&] { pedestal->BuyItem(); });
    game.Step(2);
    auto second = Bought(game);
    ASSERT_EQ(second.size(), 1u) << "the old one made way";
    // Only the addresses are compared: the first car has been replaced, so first[0] must not be
    // dereferenced from here on.
    EXPECT_NE(second[0], first[0]);

    // Sitting in it, a third purchase leaves it (and its driver) be.
    ASSERT_NO_FATAL_FAILURE(test::EnterThroughPrompt(rig, *second[0]));
    ASSERT_TRUE(rig.Player().IsDriving);
    game.With([&] { pedestal->BuyItem(); });
    game.Step(2);
    EXPECT_EQ(Bought(game).size(), 2u);
    EXPECT_TRUE(rig.Player().IsDriving);
    EXPECT_EQ(rig.Player().transform().Parent(), &second[0]->car->transform());
}

class StoreOnline : public ::testing::Test {
protected:
    void SetUp() override {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        host_ = &net_->AddHost();
        visitor_ = &net_->AddVisitor("visitor");
        ASSERT_TRUE(net_->PlayTogether());
        net_->StepAll(30);
        ASSERT_NE(visitor_->Player(), nullptr);
    }
    test::TempDir dir_;
    // Owns the devices that host_ and visitor_ point to. Declared after dir_, it is destroyed
    // first, so the directory outlives the devices.
    std::unique_ptr<test::NetworkGame> net_;
    test::GameDevice* host_ = nullptr;
    test::GameDevice* visitor_ = nullptr;
};

TEST_F(StoreOnline, AVehicleAVisitorBuysIsCreatedByTheHostForEveryone) {
    StorePedestalScript* pedestal = Pedestal(*visitor_, kVehiclePedestal);
    ASSERT_NE(pedestal, nullptr);
    visitor_->With([&] { visitor_->Player()->Money = 2000; });
    host_->With([&] { host_->Player()->Money = 2000; });
    visitor_->With([&] { pedestal->BuyItem(); });
    net_->StepAll(30);
    auto onHost = Bought(*host_);
    auto onVisitor = Bought(*visitor_);
    ASSERT_EQ(onHost.size(), 1u);
    ASSERT_EQ(onVisitor.size(), 1u);
    // Equal network ids show two copies of one spawned object; a car made separately on each
    // device would pass the size checks too.
    EXPECT_EQ(onHost[0]->GetNetworkObject()->NetworkObjectId(), onVisitor[0]->GetNetworkObject()->NetworkObjectId());
    EXPECT_EQ(visitor_->Player()->Money, 2000 - pedestal->ItemCost) << "paid on the buyer's device";
    EXPECT_EQ(host_->Player()->Money, 2000);
}

TEST_F(StoreOnline, TheGateOpensAndTheFerrySailsOnEveryDevice) {
    StorePedestalScript* gate = Pedestal(*visitor_, kGatePedestal);
    StorePedestalScript* ferry = Pedestal(*visitor_, kFerryPedestal);
    ASSERT_TRUE(gate && gate->ActionAnimator && ferry && ferry->ActionAnimator);
    auto leaf = [](test::GameDevice& d) {
        return d->Find("StoreGate")->transform().Find("LeafLeft")->Rotation();
    };
    auto ferryAt = [](test::GameDevice& d) { return d->Find("StoreFerry")->transform().Position(); };
    Quaternion shut = leaf(*host_);
    Vector3 docked = ferryAt(*host_);
    visitor_->With([&] { visitor_->Player()->Money = 2000; });
    visitor_->With([&] { gate->BuyItem(); });
    visitor_->With([&] { ferry->BuyItem(); });
    net_->StepAll(120);
    for (test::GameDevice* d : {host_, visitor_}) {
        EXPECT_GT(Quaternion::Angle(leaf(*d), shut), 80.0f) << "the gate stands open";
        EXPECT_GT(Vector3::Distance(ferryAt(*d), docked), 2.0f) << "the ferry is under way";
    }
    net_->StepAll(60 * 20);
    EXPECT_LT(Vector3::Distance(ferryAt(*host_), ferryAt(*visitor_)), 0.1f) << "across, in one place for all";
    EXPECT_GT(Vector3::Distance(ferryAt(*visitor_), docked), 40.0f);
}

} // namespace
} // namespace bramble
