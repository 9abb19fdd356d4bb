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

// From the beach onto either dock on foot, and along its planks: the deck stands higher than the
// sand at its land end.
TEST_F(Submarine, APlayerWalksFromTheBeachOntoEachDock) {
    for (DockScript* dock : {island_.east, island_.home}) {
        SCOPED_TRACE(dock->gameObject().Name());
        rig_.Teleport(dock->transform().TransformPoint({0, 2.0f, -6.0f}));
        // Facing along the dock, out to sea.
        const Vector3 out = dock->transform().Forward();
        rig_.Orbit().currentHorizontalAngle = std::atan2(out.x, out.z) * Mathf::Rad2Deg;
        rig_.Orbit().hasInitializedRotation = true;
        ASSERT_TRUE(rig_.Settle()) << "the player never landed on the beach";
        // About ten metres: onto the planks, short of the far end.
        test::HoldKeys(Game(), {KeyCode::W}, 60);
        test::HoldKeys(Game(), {}, 10);
        const Vector3 along = dock->transform().InverseTransformPoint(rig_.Position());
        EXPECT_GT(along.z, 1.5f) << "the player did not get onto the planks";
        EXPECT_LT(along.z, 11.0f);
        EXPECT_GT(along.y, -0.05f) << "the player is below the deck";
        EXPECT_TRUE(rig_.Player().characterController->IsGrounded());
    }
}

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

    // Home again, it answers a call from the dock it left: it comes back there, not dives at home.
    EXPECT_EQ(island_.handler->CurrentDock.Get(), island_.home->SubmarineAnchor.Get());
    rig_.Teleport(OnPlanks(*island_.east));
    Game().Step(10);
    Call();
    Game().Step(60 * 8);
    EXPECT_TRUE(AtDock(*island_.east)) << "it came back to the other dock";
    EXPECT_TRUE(island_.handler->IsAscended);
}

// The jump puts it under the new dock as deep as it dived; the surfacing raises it from there.
TEST_F(Submarine, ItSurfacesAtTheNewDockSmoothlyRatherThanAppearingOnTop) {
    rig_.Teleport(OnPlanks(*island_.east));
    Game().Step(10);
    Call();
    std::vector<float> depths; // the submarine's height under the east anchor, frame by frame
    for (int frame = 0; frame < 60 * 8; ++frame) {
        Game().Step();
        if (AtDock(*island_.east)) depths.push_back(island_.sub->transform().LocalPosition().y);
    }
    ASSERT_GT(depths.size(), 60u) << "it reached the east dock";
    EXPECT_LT(depths.front(), -2.0f) << "it arrives under water";
    float steepest = 0;
    for (size_t i = 1; i < depths.size(); ++i)
        steepest = std::max(steepest, std::abs(depths[i] - depths[i - 1]));
    EXPECT_LT(steepest, 0.2f) << "no frame lifts it more than a little";
    EXPECT_NEAR(depths.back(), 0.0f, 0.01f) << "and it ends surfaced";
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

// There is one submarine for everyone: a visitor's remote asks the host, every device runs the
// trip, so the submarine is where the visitor called it on every device.
class SubmarineVisitor : public ::testing::Test {
protected:
    void SetUp() override {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        net_->AddHost();
        net_->AddVisitor("visitor");
        ASSERT_TRUE(net_->PlayTogether());
        net_->StepAll(30);
        host_ = Find(net_->Device(0));
        visitor_ = Find(net_->Device(1));
        ASSERT_TRUE(host_.handler && visitor_.handler);
        ASSERT_TRUE(host_.handler->IsSpawned());
    }
    void Call() {
        net_->Device(1).With([&] { FetchCorrectPlayer::Instance()->CallSubmarine(); });
    }
    static bool AtDock(Island& i, DockScript& dock) {
        return i.sub->transform().Parent() == &dock.SubmarineAnchor->transform();
    }
    test::TempDir dir_;
    std::unique_ptr<test::NetworkGame> net_;
    Island host_, visitor_;
};

TEST_F(SubmarineVisitor, AVisitorCallsItToTheirDockAndItComesThereForEveryone) {
    ASSERT_TRUE(net_->PutPlayer(1, OnPlanks(*visitor_.east)));
    net_->StepAll(10);
    ASSERT_TRUE(visitor_.east->PlayerNear);
    EXPECT_FALSE(host_.east->PlayerNear) << "the host's own player is elsewhere";
    Call();
    net_->StepAll(30);
    EXPECT_TRUE(host_.handler->SubmarineBusy) << "the host runs the visitor's trip";
    EXPECT_TRUE(visitor_.handler->SubmarineBusy);
    net_->StepAll(60 * 8);
    EXPECT_TRUE(AtDock(visitor_, *visitor_.east)) << "it came to the visitor's dock";
    EXPECT_TRUE(AtDock(host_, *host_.east)) << "for everyone, the host included";
    EXPECT_EQ(host_.handler->CurrentDock.Get(), host_.east->SubmarineAnchor.Get());
    EXPECT_TRUE(host_.handler->IsAscended && visitor_.handler->IsAscended);
    EXPECT_FALSE(host_.handler->SubmarineBusy || visitor_.handler->SubmarineBusy);
    EXPECT_LT(Vector3::Distance(host_.sub->transform().Position(), visitor_.sub->transform().Position()), 0.01f);
}

// Stepping aboard, the visitor is parented to the submarine through the host, on the host and on
// its own device, where it keeps its place on deck; a call then dives with it on both.
TEST_F(SubmarineVisitor, AVisitorSteppingAboardIsAboardOnTheHostAndKeepsItsPlace) {
    ASSERT_TRUE(net_->PutPlayer(1, OnPlanks(*visitor_.east)));
    net_->StepAll(10);
    Call();
    net_->StepAll(60 * 8);
    ASSERT_TRUE(AtDock(host_, *host_.east) && AtDock(visitor_, *visitor_.east));
    const Vector3 deck = OnDeck(visitor_, {0, 0.3f, 0});
    net_->PutPlayer(1, deck, 30);
    PlayerHandler* own = net_->Device(1).Player();
    NetworkObject* copy = net_->Manager(0).FindSpawnedObject(own->NetworkObjectId());
    ASSERT_NE(copy, nullptr);
    Transform& rider = copy->transform();
    for (int i = 0; i < 180 && rider.Parent() != &host_.sub->transform(); ++i)
        net_->StepAll();
    ASSERT_EQ(rider.Parent(), &host_.sub->transform()) << "the host has the visitor aboard";
    EXPECT_EQ(own->transform().Parent(), &visitor_.sub->transform()) << "and so has the visitor's own device";
    EXPECT_LT(test::Flat(own->transform().Position() - deck).Magnitude(), 0.5f)
        << "where it stepped aboard, not put back at the spawn point";
    net_->StepAll(10);
    ASSERT_TRUE(visitor_.carrier->isPlayerInArea);
    Call(); // dives with the visitor
    net_->StepAll(60 * 3 + 20);
    EXPECT_FALSE(host_.handler->IsAscended);
    EXPECT_FALSE(visitor_.handler->IsAscended);
    EXPECT_EQ(own->transform().Parent(), &visitor_.sub->transform()) << "still aboard, dived";
    EXPECT_LT(Vector3::Distance(rider.Position(), own->transform().Position()), 0.5f)
        << "the host has the rider where the visitor stands, not at a pose read under another parent";

    // Submerged with the visitor aboard: the next call takes it home, on every device.
    Call();
    net_->StepAll(60 * 3 + 30);
    EXPECT_FALSE(net_->Device(0)->GetLog().Contains("RequestSubmarineServerRpc from client 1 refused"));
    EXPECT_TRUE(AtDock(host_, *host_.home) && AtDock(visitor_, *visitor_.home)) << "home for everyone";
    Vector3 home = host_.home->SubmarineAnchor->transform().Position();
    EXPECT_LT(Vector3::Distance(own->transform().Position(), home), 6.0f) << "the visitor came along";
    EXPECT_LT(Vector3::Distance(rider.Position(), home), 6.0f) << "and is there on the host too";
    net_->StepAll(30);
    EXPECT_LT(Vector3::Distance(rider.Position(), own->transform().Position()), 0.5f);
}

// A device joining later is told where the submarine is, or where the trip under way leaves it.
TEST(SubmarineLateJoiner, SeesItWhereTheHostHasIt) {
    struct Case {
        const char* when;
        int framesBeforeJoin;
    };
    const Case cases[] = {{"at the other dock", 60 * 9}, {"diving to leave", 60}, {"under way, not yet there", 60 * 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        test::TempDir dir;
        test::NetworkGame net(dir.Path());
        net.AddHost();
        ASSERT_TRUE(net.PlayTogether());
        Island host = Find(net.Device(0));
        ASSERT_TRUE(host.handler && host.handler->IsSpawned());
        ASSERT_TRUE(net.PutPlayer(0, OnPlanks(*host.east)));
        net.StepAll(10);
        net.Device(0).With([&] { FetchCorrectPlayer::Instance()->CallSubmarine(); });
        net.StepAll(c.framesBeforeJoin);
        ASSERT_TRUE(net.JoinLate("late"));
        Island late = Find(net.Device(1));
        ASSERT_TRUE(late.handler && late.handler->IsSpawned());
        EXPECT_EQ(late.sub->transform().Parent(), &late.east->SubmarineAnchor->transform())
            << "at the dock the host has it at, or is taking it to";
        EXPECT_EQ(late.handler->CurrentDock.Get(), late.east->SubmarineAnchor.Get());
        net.StepAll(60 * 8);
        ASSERT_TRUE(host.sub->transform().Parent() == &host.east->SubmarineAnchor->transform());
        EXPECT_TRUE(host.handler->IsAscended && late.handler->IsAscended);
        EXPECT_LT(Vector3::Distance(host.sub->transform().Position(), late.sub->transform().Position()), 0.01f);

        // The next trip is the same on both devices: the late joiner calls it home from there.
        ASSERT_TRUE(net.PutPlayer(1, OnPlanks(*late.home)));
        net.StepAll(10);
        net.Device(1).With([&] { FetchCorrectPlayer::Instance()->CallSubmarine(); });
        net.StepAll(60 * 9);
        EXPECT_EQ(host.sub->transform().Parent(), &host.home->SubmarineAnchor->transform());
        EXPECT_EQ(late.sub->transform().Parent(), &late.home->SubmarineAnchor->transform());
        EXPECT_LT(Vector3::Distance(host.sub->transform().Position(), late.sub->transform().Position()), 0.01f);
        EXPECT_FALSE(net.Device(1)->GetLog().Contains("the last one is still running here"));
    }
}

// The host runs a visitor's trip only to the dock the visitor stands on.
TEST_F(SubmarineVisitor, ACallNamingADockTheVisitorIsNotOnChangesNothing) {
    ASSERT_TRUE(net_->PutPlayer(1, {0, 1, 0}));
    std::vector<DockScript*> docks = visitor_.handler->Docks();
    ASSERT_EQ(docks.size(), 2u);
    int east = docks[0] == visitor_.east ? 0 : 1;
    net_->Device(1).With([&] { visitor_.handler->requestSubmarineServerRpc(east); });
    net_->Device(1).With([&] { visitor_.handler->requestSubmarineServerRpc(7); });
    net_->StepAll(60 * 8);
    EXPECT_TRUE(AtDock(host_, *host_.home));
    EXPECT_TRUE(AtDock(visitor_, *visitor_.home));
    EXPECT_FALSE(visitor_.handler->SubmarineBusy);
    EXPECT_TRUE(net_->Device(0)->GetLog().Contains("does not stand on that dock"));
    EXPECT_TRUE(net_->Device(0)->GetLog().Contains("no such dock"));
}

} // namespace
} // namespace bramble

