/*
 * Rides the boat named "LoopBoat" in the real game scene and checks that it carries what stands on
 * its deck. Places aboard are given in deck-local coordinates, so they hold wherever the boat
 * happens to be. One test compares the local positions of a player and a loose crate through a
 * quarter turn. The other follows the carrier's playersInRange list as the player is parented
 * elsewhere and let go again.
 */
#include "engine/physics/Rigidbody.h"
#include "support/WalkRig.h"
#include "vehicles/BoatRoute.h"
#include "vehicles/BoatScript.h"
#include "vehicles/DriveKeys.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Flat;

// Heading in degrees from the flattened forward vector: 0 along +z, 90 along +x. The result jumps
// between 180 and -180, so a difference of two headings needs wrapping.
float Yaw(const Transform& t) {
    Vector3 f = Flat(t.Forward()).Normalized();
    return std::atan2(f.x, f.z) * 57.29578f;
}

TEST(Boat, APlayerAndACrateAboardStayInTheirPlacesThroughATurn) {
    test::WalkRig rig;
    test::GameDevice& game = rig.Game();
    GameObject* boat = game->Find("LoopBoat");
    ASSERT_NE(boat, nullptr);
    Transform& deck = boat->transform();
    ASSERT_NE(boat->GetComponent<BoatRoute>(), nullptr);

    GameObject* crate = nullptr;
    game.With([&] {
        rig.Teleport(deck.TransformPoint({0.8f, 0.2f, 2.0f}));
        crate = game->Instantiate("WoodCrate", deck.TransformPoint({-0.6f, 0.05f, -1.5f}), deck.Rotation());
        // A kinematic body would ignore gravity and contacts, so the crate is made dynamic to ride
        // as a loose load.
        crate->GetComponent<Rigidbody>()->SetIsKinematic(false);
    });
    // Both drop onto the deck first; the places they come to rest in are the reference for the
    // whole ride.
    game.Step(15);
    Vector3 playerAt = deck.InverseTransformPoint(rig.Position());
    Vector3 crateAt = deck.InverseTransformPoint(crate->transform().Position());
    ASSERT_LT(std::abs(playerAt.y), 1.2f) << "standing on the deck";
    float startYaw = Yaw(deck);
    Vector3 startPos = deck.Position();

    float turned = 0;
    float worstPlayer = 0, worstCrate = 0;
    // At most 1200 steps, 20 seconds at 60 steps a second, ending once the boat has turned 90
    // degrees.
    for (int i = 0; i < 60 * 20 && turned < 90; ++i) {
        game.Step();
        turned = std::abs(Yaw(deck) - startYaw);
        // Takes the short way round: from 170 to -170 the raw difference is 340, which becomes 20.
        if (turned > 180) turned = 360 - turned;
        // The largest drift of any step is kept, so a slip that is later made good still counts.
        worstPlayer = std::max(worstPlayer, Vector3::Distance(deck.InverseTransformPoint(rig.Position()), playerAt));
        worstCrate = std::max(worstCrate,
                              Vector3::Distance(deck.InverseTransformPoint(crate->transform().Position()), crateAt));
    }
    EXPECT_GE(turned, 90.0f) << "the boat rounds its mark";
    EXPECT_GT(Vector3::Distance(deck.Position(), startPos), 5.0f) << "and sails on";
    EXPECT_LT(worstPlayer, 0.6f) << "the player kept its place on the deck";
    EXPECT_LT(worstCrate, 0.4f) << "so did the crate";
    Vector3 spawn = game.With([&] { return rig.Player().SpawnPosition(); });
    EXPECT_GT(Vector3::Distance(rig.Position(), spawn), 20.0f) << "never drowned";
    // Turned in place with the boat, not left facing the old way.
    EXPECT_LT(Quaternion::Angle(Quaternion::Inverse(deck.Rotation()) * crate->transform().Rotation(),
                                Quaternion::Identity()),
              10.0f);
}

TEST(Boat, WhatIsParentedElsewhereIsLeftAloneAndPickedUpAgainWhenLetGo) {
    test::WalkRig rig;
    test::GameDevice& game = rig.Game();
    GameObject* boat = game->Find("LoopBoat");
    ASSERT_NE(boat, nullptr);
    auto* carrier = boat->GetComponent<BoatScript>();
    Transform& deck = boat->transform();
    game.With([&] { rig.Teleport(deck.TransformPoint({0.8f, 0.2f, 2.0f})); });
    game.Step(10);
    ASSERT_EQ(carrier->playersInRange.size(), 1u);
    // Held by something else (as a seat holds its driver): dropped from the list at once.
    GameObject* holder = nullptr;
    game.With([&] {
        holder = game->CreateObject("Holder");
        // The controller is off while the player has a parent, the same state a seated driver is
        // in.
        rig.Player().characterController->SetEnabled(false);
        rig.Player().transform().SetParent(&holder->transform(), true);
    });
    game.Step(2);
    EXPECT_TRUE(carrier->playersInRange.empty());
    // The test never moves the holder, so any change in this world position would come from the
    // boat.
    Vector3 held = rig.Position();
    game.Step(30);
    EXPECT_LT(Vector3::Distance(rig.Position(), held), 1e-3f) << "not carried while parented elsewhere";
    // Let go aboard: no trigger enter, but the next re-scan picks it up.
    game.With([&] {
        rig.Player().transform().SetParent(nullptr, true);
        rig.Player().characterController->SetEnabled(true);
        rig.Teleport(deck.TransformPoint({0.8f, 0.2f, 2.0f}));
    });
    game.Step(2);
    EXPECT_EQ(carrier->playersInRange.size(), 1u);
}

} // namespace
} // namespace bramble
