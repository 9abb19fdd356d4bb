#include "engine/net/NetworkObject.h"
#include "engine/physics/Rigidbody.h"
#include "player/FetchCorrectPlayer.h"
#include "support/TestDevice.h"
#include "support/WalkRig.h"
#include "vehicles/DockScript.h"
#include "vehicles/DriveKeys.h"
#include "vehicles/SubmarineHandler.h"
#include "vehicles/SubmarinePhysics.h"
#include "vehicles/SubmarineRemoteScreen.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

struct Island {
    GameObject* sub;
    SubmarineHandler* handler;
    SubmarinePhysics* carrier;
    DockScript* home;
    DockScript* east;
};

Island Find(test::GameDevice& game) {
    Island i{};
    i.sub = game->Find("Submarine");
    if (!i.sub) return i;
    i.handler = i.sub->GetComponent<SubmarineHandler>();
    i.carrier = i.sub->GetComponent<SubmarinePhysics>();
    i.home = game->Find("HomeDock")->GetComponent<DockScript>();
    i.east = game->Find("EastDock")->GetComponent<DockScript>();
    return i;
}

// On the planks near the dock's land end.
Vector3 OnPlanks(DockScript& dock) {
    return dock.transform().TransformPoint({0, 0.3f, 3.0f});
}

Vector3 OnDeck(Island& i, Vector3 local) {
    return i.sub->transform().TransformPoint(local);
}

class Submarine : public ::testing::Test {
protected:
    void SetUp() override {
        island_ = Find(Game());
        ASSERT_NE(island_.sub, nullptr);
        screen_ = rig_.Player().GetComponent<SubmarineRemoteScreen>();
        ASSERT_TRUE(screen_ && screen_->UseRemoteButton && screen_->SubmarineRemotePanel);
    }
    test::GameDevice& Game() { return rig_.Game(); }
    void Call() {
        Game().With([&] { FetchCorrectPlayer::Instance()->CallSubmarine(); });
    }
    bool AtDock(DockScript& dock) {
        return island_.sub->transform().Parent() == &dock.SubmarineAnchor->transform();
    }
    test::WalkRig rig_;
    Island island_;
    SubmarineRemoteScreen* screen_ = nullptr;
};

TEST_F(Submarine, ADockGivesTheSignalAndTheCallButton) {
    EXPECT_FALSE(screen_->UseRemoteButton->ActiveSelf());
    rig_.Teleport(OnPlanks(*island_.east));
    Game().Step(10);
    EXPECT_TRUE(island_.east->PlayerNear);
    EXPECT_EQ(island_.handler->DestinationDock.Get(), island_.east->SubmarineAnchor.Get());
    EXPECT_TRUE(screen_->UseRemoteButton->ActiveSelf());
    EXPECT_EQ(screen_->SubmarineRemotePanel->text, "SIGNAL FOUND!");
    rig_.Teleport({0, 1, 0});
    Game().Step(10);
    EXPECT_FALSE(island_.east->PlayerNear);
    EXPECT_EQ(island_.handler->DestinationDock.Get(), nullptr);
    EXPECT_FALSE(screen_->UseRemoteButton->ActiveSelf());
    EXPECT_EQ(screen_->SubmarineRemotePanel->text, "GO TO A WOOD DOCK FOR SIGNAL");
}

TEST_F(Submarine, CalledToTheOtherDockItComesAndACrateAboardRidesHomeWithThePlayer) {
    ASSERT_TRUE(AtDock(*island_.home));
    rig_.Teleport(OnPlanks(*island_.east));
    Game().Step(10);
    Call();
    Game().Step(30);
    EXPECT_TRUE(island_.handler->SubmarineBusy);
    Call(); // a second call during the sequence does nothing
    Game().Step(60 * 4);
    EXPECT_TRUE(AtDock(*island_.east)) << "at the new dock about four seconds after the call";
    EXPECT_TRUE(island_.handler->IsAscended);
    Game().Step(60 * 3 + 10);
    EXPECT_FALSE(island_.handler->SubmarineBusy) << "ready three seconds after surfacing";
    EXPECT_EQ(island_.handler->CurrentDock.Get(), island_.east->SubmarineAnchor.Get()) << "it knows where it is";

    // A crate put on deck rides along, frozen while nobody is aboard.
    GameObject* crate = Game().With(
        [&] { return Game()->Instantiate("WoodCrate", OnDeck(island_, {-2.0f, 0.05f, 0}), Quaternion::Identity()); });
    Game().Step(5);
    EXPECT_EQ(crate->transform().Parent(), &island_.sub->transform());
    EXPECT_TRUE(crate->GetComponent<Rigidbody>()->IsKinematic());
    // The player steps aboard: the crate is free, and a call dives with them.
    rig_.Teleport(OnDeck(island_, {0, 0.3f, 0}));
    Game().Step(10);
    ASSERT_TRUE(island_.carrier->isPlayerInArea);
    EXPECT_EQ(rig_.Player().transform().Parent(), &island_.sub->transform());
    EXPECT_FALSE(crate->GetComponent<Rigidbody>()->IsKinematic());
    Call();
    Game().Step(60 * 3 + 10);
    EXPECT_FALSE(island_.handler->IsAscended);
    EXPECT_FALSE(island_.handler->SubmarineBusy);
    // Submerged with the player: the next call takes them home.
    Call();
    Game().Step(60 * 3 + 30);
    EXPECT_TRUE(AtDock(*island_.home));
    EXPECT_TRUE(island_.handler->IsAscended);
    Vector3 home = island_.home->SubmarineAnchor->transform().Position();
    EXPECT_LT(Vector3::Distance(rig_.Position(), home), 6.0f) << "the player came along";
    EXPECT_LT(Vector3::Distance(crate->transform().Position(), home), 6.0f) << "and so did the crate";
    EXPECT_GT(crate->transform().Position().y, home.y - 0.5f) << "still on deck, not in the sea";
    EXPECT_TRUE(rig_.Player().characterController->Enabled());
}

// A visitor's forged parent call: the host parents only what is inside the carrier volume.
TEST(SubmarineOnline, AForgedParentCallForAnObjectOffTheSubmarineChangesNothing) {
    test::TempDir dir;
    test::NetworkGame net(dir.Path());
    test::GameDevice& host = net.AddHost();
    test::GameDevice& visitor = net.AddVisitor("visitor");
    ASSERT_TRUE(net.PlayTogether());
    net.StepAll(30);
    Island onVisitor = Find(visitor);
    ASSERT_NE(onVisitor.carrier, nullptr);
    ASSERT_TRUE(onVisitor.carrier->IsSpawned());
    PlayerHandler* hostPlayer = host.Player();
    uint64_t hostPlayerId = hostPlayer->NetworkObjectId();
    visitor.With([&] { onVisitor.carrier->setParentTransformServerRpc(hostPlayerId); });
    net.StepAll(10);
    EXPECT_EQ(hostPlayer->transform().Parent(), nullptr) << "the host's player was not taken aboard";
    EXPECT_TRUE(host->GetLog().Contains("SetParentTransformServerRpc from client 1 refused"));

    // Letting go only releases what rides the submarine.
    visitor.With([&] { onVisitor.carrier->setParentNullServerRpc(hostPlayerId); });
    net.StepAll(5);
    EXPECT_EQ(hostPlayer->transform().Parent(), nullptr);
    EXPECT_TRUE(host->GetLog().Contains("SetParentNullServerRpc from client 1 refused"));
}

} // namespace
} // namespace bramble

