/*
 * Checks walking, falling, launch pads and the return from the sea by stepping a game frame by
 * frame and reading the player's position and movement state. Each test builds its own WalkRig,
 * then either plays a touch script or places the player directly with Teleport. Expected distances
 * rest on 60 frames a second, so 30 steps stand for half a second. Tests that wait for an event
 * step in a bounded loop and then assert that it happened, so a missing event fails instead of
 * hanging.
 */
#include "content/IslandScene.h"
#include "engine/physics/Physics.h"
#include "support/WalkRig.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::WalkRig;

// Drops the height so that distances and directions are compared on the ground plane only.
Vector3 Flat(Vector3 v) {
    return {v.x, 0, v.z};
}

// Held items come with their own code; until then there is nothing to drop.
template <class P> constexpr bool CanDrop() {
    // P has to be a template parameter here: a missing DropItem then makes the expression false
    // instead of breaking the build.
    return requires(P & p) {
        p.Hand()->DropItem();
    };
}

TEST(WalkScenario, UntouchedJoystickStandsStillAndStopsTheFootsteps) {
    WalkRig rig;
    // A walk first, so that standing still has something to stop.
    ASSERT_TRUE(rig.Play("0 touch 2 150 150\n1 touch 2 150 190\n20 up 2\n21 end"));
    // Read after the walk has ended, so only drift while standing still is measured.
    Vector3 before = rig.Position();
    rig.Game().Step(60);
    EXPECT_NEAR(Flat(rig.Position() - before).Magnitude(), 0.0f, 1e-4f);
    EXPECT_EQ(rig.Player().PlayerAnimator->GetInteger("PlayerState"), 0);
    EXPECT_FALSE(rig.Player().soundhandler->IsPlayerMoving);
    EXPECT_EQ(rig.Stick().joystickvector, Vector2{});
}

TEST(WalkScenario, SlightPushWalksAtFullSpeedAlongTheCamerasRight) {
    WalkRig rig;
    // One pixel to the right of where the thumb landed; the player reads the stick a frame later.
    ASSERT_TRUE(rig.Play("0 touch 4 150 150\n1 touch 4 151 150\n2 touch 4 151 150"));
    EXPECT_EQ(rig.Player().PlayerAnimator->GetInteger("PlayerState"), 1);
    EXPECT_TRUE(rig.Player().soundhandler->IsPlayerMoving);
    // Read before stepping, because the turning body can carry the camera round with it.
    Vector3 right = Flat(rig.Player().NormalCamera->transform().Right()).Normalized();
    Vector3 before = rig.Position();
    rig.Game().Step(30); // the finger stays down
    Vector3 moved = Flat(rig.Position() - before);
    // One pixel of push must give the full half second of MovementSpeed, so the speed does not
    // scale with how far the stick is pushed.
    EXPECT_NEAR(moved.Magnitude(), rig.Player().Movement()->MovementSpeed * 0.5f, 0.02f);
    // A dot product of 0.999 allows about 2.6 degrees off course; the 0.95 for the body below
    // allows about 18.
    EXPECT_GT(Vector3::Dot(moved.Normalized(), right), 0.999f);
    // The body has turned to face where it walks.
    EXPECT_GT(Vector3::Dot(Flat(rig.Player().transform().Forward()).Normalized(), right), 0.95f);
}

TEST(WalkScenario, CameraLookingStraightDownMovesOnlyAlongItsRight) {
    WalkRig rig;
    // Switched off so that the camera keeps the pose set below.
    rig.Orbit().SetEnabled(false);
    Transform& cam = rig.Player().NormalCamera->transform();
    cam.SetParent(nullptr); // so that the turning body does not carry it round
    cam.SetRotation(Quaternion::Euler(90, 30, 0));
    Vector3 right = Flat(cam.Right()).Normalized();
    // A diagonal push: its forward half has no horizontal direction to act along.
    ASSERT_TRUE(rig.Play("0 touch 1 150 150\n1 touch 1 170 170"));
    Vector3 before = rig.Position();
    rig.Game().Step(30);
    Vector3 moved = Flat(rig.Position() - before);
    // The push is 20 pixels each way, so its right half alone is 0.71 of its length. Full speed is
    // still expected, which means the direction is normalised after the forward half drops out.
    EXPECT_NEAR(moved.Magnitude(), rig.Player().Movement()->MovementSpeed * 0.5f, 0.02f);
    EXPECT_GT(Vector3::Dot(moved.Normalized(), right), 0.999f);
}

TEST(WalkScenario, FallingOffTheTerraceAcceleratesAtFourTimesGravity) {
    WalkRig rig;
    const Vector3 c = IslandPlaces::kTerraceCenter;
    rig.Teleport({c.x + IslandPlaces::kTerraceHalf - 1.2f, IslandPlaces::kTerraceHeight + 0.2f, c.z});
    ASSERT_TRUE(rig.Settle());
    EXPECT_NEAR(rig.Position().y, IslandPlaces::kTerraceHeight, 0.1f) << "standing on the terrace";
    // Walk east (the camera's right) off the edge.
    ASSERT_TRUE(rig.Play("0 touch 1 150 150\n1 touch 1 190 150"));
    int airborne = 0;
    // A grounded frame sets the count back to zero, so four in a row are needed before the fall is
    // measured.
    for (int i = 0; i < 60 && airborne < 4; ++i) {
        rig.Game().Step();
        airborne = rig.Player().Movement()->isGrounded ? 0 : airborne + 1;
    }
    ASSERT_GE(airborne, 4) << "never left the terrace";
    const float dt = 1.0f / 60.0f;
    const float expected = Physics::Gravity(rig.Game().device()).y * 4.0f;
    float v0 = rig.Player().Movement()->playerVelocity.y;
    float y0 = rig.Position().y;
    rig.Game().Step();
    float v1 = rig.Player().Movement()->playerVelocity.y;
    float y1 = rig.Position().y;
    rig.Game().Step();
    float y2 = rig.Position().y;
    EXPECT_NEAR((v1 - v0) / dt, expected, 1e-3f);
    // The difference between two successive steps cancels the starting speed and leaves the
    // acceleration. At -39.2, each frame's step changes by 39.2 / 3600, about 0.011, which the
    // division by dt squared turns back into -39.2.
    EXPECT_NEAR(((y2 - y1) - (y1 - y0)) / (dt * dt), expected, std::abs(expected) * 0.01f);
    EXPECT_LT(expected, -30.0f) << "four times a world gravity of about 9.8";
}

TEST(WalkScenario, LaunchPadGivesExactlyFortyWhileFallingFast) {
    WalkRig rig;
    const Vector3 pad = IslandPlaces::kLaunchPad;
    rig.Teleport({pad.x, pad.y + 9, pad.z});
    // At 30 a second the player drops at least half a unit a frame, so the 9 units take at most 18
    // of the 60 frames allowed.
    rig.Player().Movement()->playerVelocity.y = -30;
    bool launched = false;
    for (int i = 0; i < 60 && !launched; ++i) {
        rig.Game().Step();
        launched = rig.Player().Movement()->isLaunched;
    }
    ASSERT_TRUE(launched) << "the pad was never touched";
    // The launch has to replace the falling speed: adding 40 to -30 would leave 10 or less. The
    // loop stops on the frame that sets isLaunched, before later gravity can change the value.
    EXPECT_EQ(rig.Player().Movement()->playerVelocity.y, 40.0f);
    float y = rig.Position().y;
    rig.Game().Step(10);
    // Ten frames at 40 a second make about 6.7 before gravity takes its share, so 4 leaves room.
    EXPECT_GT(rig.Position().y, y + 4.0f) << "thrown upward, not zeroed by the ground";
}

TEST(WalkScenario, MegaLaunchPadThrowsHigher) {
    WalkRig rig;
    const Vector3 pad = IslandPlaces::kMegaLaunchPad;
    rig.Teleport({pad.x, pad.y + 2, pad.z});
    bool launched = false;
    for (int i = 0; i < 60 && !launched; ++i) {
        rig.Game().Step();
        launched = rig.Player().Movement()->isLaunched;
    }
    ASSERT_TRUE(launched);
    EXPECT_EQ(rig.Player().Movement()->playerVelocity.y, 70.0f);
}

TEST(WalkScenario, WadingIntoTheSeaWithAnItemPutsThePlayerAtTheSpawnPoint) {
    WalkRig rig;
    Vector3 spawn = rig.Game().Fetcher()->PlayerSpawnpoint->transform().Position();
    rig.Player().Hand()->EquippedItem = 3;
    // The beach south of the spawn runs under the water line.
    ASSERT_LT(IslandHeight(0, -60), -0.6f);
    rig.Teleport({0, 0.5f, -60});
    bool home = false;
    for (int i = 0; i < 120 && !home; ++i) {
        rig.Game().Step();
        // Landing within a thousandth of the spawn point shows the player was put there. Height is
        // left out here and only gets an upper bound below.
        home = Flat(rig.Position() - spawn).Magnitude() < 1e-3f;
    }
    EXPECT_TRUE(home) << "still at " << rig.Position().x << ", " << rig.Position().z;
    EXPECT_LE(rig.Position().y, spawn.y + 1e-3f);
    // Outside a template the branch not taken is still compiled, so kEmptyHand must exist even
    // when DropItem does not.
    if constexpr (CanDrop<PlayerHandler>()) {
        EXPECT_EQ(rig.Player().Hand()->EquippedItem, PlayerHandler::kEmptyHand);
    }
}

} // namespace
} // namespace bramble
