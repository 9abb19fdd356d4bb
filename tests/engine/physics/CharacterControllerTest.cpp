/*
 * Drives a CharacterController through small scenes and checks where it ends up, whether it counts
 * as grounded and which contacts reach its object. Most tests build a scene with the fixture's
 * helpers and let Walk alternate moves and device steps; the hit tests call Move directly to look
 * at single moves. Expected heights are the standing height plus the skin width, because the
 * controller rests that far off a surface. Tests that loop over cases rebuild the world by hand
 * and must reset the fall speed with it.
 */
#include "PhysicsTestWorld.h"
#include "engine/physics/MeshCollider.h"

namespace bramble::test {
namespace {

class CharacterControllerTest : public PhysicsTest {
protected:
    // Walks like the player does: a horizontal step, then gravity; frame by frame.
    void Walk(CharacterController& cc, Vector3 velocity, int frames) {
        const float dt = 1.0f / 60.0f;
        for (int i = 0; i < frames; ++i) {
            // Landing ends the fall: without this the speed gathered in the air would go on
            // pressing the player down. An upward speed is left alone.
            if (cc.IsGrounded() && fall_ < 0) fall_ = 0;
            cc.Move(velocity * dt);
            // Asked again after the horizontal move, which can change the ground contact. From
            // rest one frame adds -9.81 * 4 / 60 = -0.654, so the first drop is 0.654 / 60, about
            // 0.011.
            if (!cc.IsGrounded()) fall_ += -9.81f * 4 * dt;
            cc.Move({0, fall_ * dt, 0});
            device().Step(dt);
        }
    }
    // Vertical speed, negative when falling. It lives across Walk calls, so a second call goes on
    // with the fall of the first.
    float fall_ = 0;
};

// Standing height of the player object (the capsule's centre) on ground at height y.
constexpr float kStanding = 1.0f;

TEST_F(CharacterControllerTest, FallsLandsAndStaysGrounded) {
    MakeGround();
    GameObject* player = MakePlayer({0, 3, 0});
    auto* cc = player->GetComponent<CharacterController>();
    // Five frames drop the player by about 0.011 * (1 + 2 + 3 + 4 + 5) = 0.16, far from the floor.
    Walk(*cc, {}, 5);
    EXPECT_FALSE(cc->IsGrounded());
    EXPECT_LT(player->transform().Position().y, 3.0f);
    // The fall of about 1.92 ends near the nineteenth frame, so most of these frames test
    // standing.
    Walk(*cc, {}, 60);
    EXPECT_TRUE(cc->IsGrounded());
    EXPECT_NEAR(player->transform().Position().y, kStanding + cc->skinWidth, 0.02f);
    EXPECT_TRUE(cc->Flags() & kCollidedBelow);
    // Standing still with no fall keeps ground contact.
    for (int i = 0; i < 10; ++i) {
        cc->Move({});
        EXPECT_TRUE(cc->IsGrounded());
    }
    EXPECT_NEAR(player->transform().Position().y, kStanding + cc->skinWidth, 0.02f);
}

TEST_F(CharacterControllerTest, ClimbsAStepButNotAWall) {
    struct Case {
        float obstacle;
        bool climbs;
    };
    // The step height is left at its default, so the two cases hold only while that lies between
    // 0.25 and 0.6.
    for (Case c : {Case{0.25f, true}, Case{0.6f, false}}) {
        SCOPED_TRACE(c.obstacle);
        // The test framework sets the fixture up once per test, not per loop round. A fresh device
        // keeps the first case's step and player out of the second.
        TearDown();
        SetUp();
        fall_ = 0;
        MakeGround();
        // Centred at half its height the box stands on the floor; its depth of 4 around z = 5
        // spans z = 3 to 7, so a climber ending at 6 is still on top.
        MakeBox("Step", {0, c.obstacle / 2, 5}, {10, c.obstacle, 4});
        GameObject* player = MakePlayer({0, kStanding + 0.08f, 0});
        auto* cc = player->GetComponent<CharacterController>();
        Walk(*cc, {}, 5);
        ASSERT_TRUE(cc->IsGrounded());
        Walk(*cc, {0, 0, 4}, 90); // would reach z = 6
        Vector3 p = player->transform().Position();
        if (c.climbs) {
            EXPECT_GT(p.z, 5.5f);
            EXPECT_NEAR(p.y, kStanding + c.obstacle + cc->skinWidth, 0.05f);
            EXPECT_TRUE(cc->IsGrounded());
        } else {
            // The capsule's centre stops its radius of 0.5 and the skin short of the face at z =
            // 3.
            EXPECT_NEAR(p.z, 3.0f - 0.5f - cc->skinWidth, 0.05f); // against its face
            EXPECT_NEAR(p.y, kStanding + cc->skinWidth, 0.05f);
        }
    }
}

TEST_F(CharacterControllerTest, SlidesAlongAWall) {
    MakeGround();
    MakeBox("Wall", {0, 1, 2}, {20, 2, 1}); // face at z = 1.5
    GameObject* player = MakePlayer({0, kStanding + 0.08f, 0});
    auto* cc = player->GetComponent<CharacterController>();
    Walk(*cc, {}, 3);
    Walk(*cc, {3, 0, 3}, 60); // diagonally into the wall for a second
    Vector3 p = player->transform().Position();
    EXPECT_NEAR(p.z, 1.5f - 0.5f - cc->skinWidth, 0.03f);
    // Unhindered it would cover 3 units along x in this second. Losing the whole move on contact
    // would fail the lower bound, gaining speed from the slide the upper one.
    EXPECT_GT(p.x, 2.5f); // kept nearly all of the sideways part
    EXPECT_LT(p.x, 3.05f);
    EXPECT_TRUE(cc->IsGrounded());
}

TEST_F(CharacterControllerTest, SlopeLimitDecidesWhatCanBeWalkedUp) {
    // The angles are meant to lie on either side of the controller's slope limit, which picks the
    // expectation at the end of the round.
    for (float degrees : {20.0f, 60.0f}) {
        SCOPED_TRACE(degrees);
        TearDown();
        SetUp();
        fall_ = 0;
        MakeGround();
        // A ramp rising along +z from z = 2.
        GameObject* ramp = MakeBox("Ramp", {0, 0, 2}, {10, 0.2f, 12});
        ramp->transform().SetRotation(Quaternion::Euler(-degrees, 0, 0));
        // Needs the rotation set before it, as TransformPoint uses it. Shifting the box by 6, half
        // its length, along its own slope brings the middle of its lower end to z = 2, where the
        // centre was.
        ramp->transform().SetPosition(ramp->transform().TransformPoint({0, 0, 6}) - Vector3{0, 0, 0});
        GameObject* player = MakePlayer({0, kStanding + 0.08f, 0});
        auto* cc = player->GetComponent<CharacterController>();
        Walk(*cc, {}, 3);
        // Six units of walking would end about four beyond the ramp's foot; at 20 degrees that is
        // a rise of about 4 * 0.364 = 1.46, clear of the bound of 1.
        Walk(*cc, {0, 0, 3}, 120);
        float climbed = player->transform().Position().y - (kStanding + cc->skinWidth);
        if (degrees < cc->slopeLimit)
            EXPECT_GT(climbed, 1.0f);
        else
            EXPECT_LT(climbed, 0.5f);
    }
}

TEST_F(CharacterControllerTest, ReportsEveryTouchedColliderToItsObjectOnly) {
    GameObject* water = MakeBox("Pool", {0, -0.5f, 0}, {4, 1, 4});
    water->SetTag("Water");
    GameObject* pad = MakeBox("Pad", {3, 0.5f, 0}, {1, 1, 4});
    pad->SetTag("LaunchPad");
    pad->AddComponent<EventLog>(log_); // the touched object hears nothing
    GameObject* prompt = MakeBox("Prompt", {0, 1, 0}, {3, 3, 3}, true);
    (void)prompt;
    GameObject* player = MakePlayer({0, 1.5f, 0});
    player->AddComponent<EventLog>(log_);
    auto* cc = player->GetComponent<CharacterController>();
    device().Step(1.0f / 60.0f);
    // Drops whatever the first step logged, so the lists below hold only what the moves cause.
    Take();

    cc->Move({0, -1, 0});
    EXPECT_EQ(Take(), (Lines{"Player hit Pool"})); // the trigger is no hit
    // The capsule's side would get to 2 + 0.5 = 2.5, just where the pad's near face is, so the
    // skin meets it before the move ends.
    cc->Move({2, 0, 0});
    Lines lines = Take();
    // Searched for instead of comparing the whole list, since sliding over the pool may report
    // that as well.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Player hit Pad"), lines.end());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Player hit Pad"), 1);
}

// Moves its controller back to the start whenever it touches water, as drowning does.
class Drowner : public Component {
public:
    void OnControllerHit(const ControllerColliderHit& hit) override {
        if (!hit.collider->CompareTag("Water")) return;
        ++drowned;
        // Runs while Move is still under way, so Move has to cope with its object being somewhere
        // else when the callback returns.
        transform().SetPosition({0, 5, -10});
    }
    int drowned = 0;
};

TEST_F(CharacterControllerTest, TeleportFromAHitAndDisabledControllersStayPut) {
    MakeGround();
    GameObject* water = MakeBox("Water", {0, 0.5f, 3}, {4, 1, 2});
    water->SetTag("Water");
    GameObject* player = MakePlayer({0, kStanding + 0.08f, 0});
    auto* drowner = player->AddComponent<Drowner>();
    auto* cc = player->GetComponent<CharacterController>();
    cc->Move({0, 0, 3});
    // One move, one hit: the rest of the motion must not touch the water again after the teleport.
    EXPECT_EQ(drowner->drowned, 1);
    // Compared exactly, because Move must not write its own end position over the one set in the
    // callback.
    EXPECT_EQ(player->transform().Position(), (Vector3{0, 5, -10}));
    // The next move starts from where it was put.
    cc->Move({0, -0.5f, 0});
    EXPECT_NEAR(player->transform().Position().y, 4.5f, 1e-4f);
    EXPECT_NEAR(player->transform().Position().z, -10.0f, 1e-4f);

    cc->SetEnabled(false);
    EXPECT_EQ(cc->Move({5, 0, 0}), kCollidedNone);
    EXPECT_NEAR(player->transform().Position().x, 0.0f, 1e-6f);
    RaycastHit hit;
    // The ray runs from z = -15 to -5 and so passes through the player's place at z = -10.
    EXPECT_FALSE(world_->Raycast({0, 4.5f, -15}, Vector3::Forward(), hit, 10)); // gone from the world
    cc->SetEnabled(true);
    device().Step(1.0f / 60.0f);
    ASSERT_TRUE(world_->Raycast({0, 4.5f, -15}, Vector3::Forward(), hit, 10));
    EXPECT_EQ(hit.collider, cc);
}

TEST_F(CharacterControllerTest, WalksOnAMeshTerrain) {
    // A 10 x 10 grid of quads, gently rising along +x.
    GameObject* terrain = device().CreateObject("Terrain");
    auto* mesh = terrain->AddComponent<MeshCollider>();
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;
    // Eleven vertices a side make ten quads. Column x lies at x * 2 - 10 with height x * 0.2, so
    // column 5 is at x = 0, y = 1, and the ground rises 0.1 per unit.
    const int n = 11;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            vertices.push_back({float(x) * 2 - 10, float(x) * 0.2f, float(z) * 2 - 10});
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x) {
            uint32_t i = uint32_t(z * n + x);
            // Both triangles of a quad wind the same way: the first quad gives 0, 11, 1 and 1, 11,
            // 12.
            indices.insert(indices.end(),
                           {i, i + uint32_t(n), i + 1, i + 1, i + uint32_t(n), i + uint32_t(n) + 1});
        }
    ASSERT_TRUE(mesh->SetMesh(vertices, indices));
    EXPECT_EQ(mesh->TriangleCount(), 200u);
    // There are 121 vertices, so index 999 points past the end and the whole mesh is turned down.
    EXPECT_FALSE(mesh->SetMesh(vertices, {0, 1, 999}));
    EXPECT_TRUE(device().GetLog().Contains("refused"));
    EXPECT_EQ(mesh->TriangleCount(), 200u); // the good mesh stays

    GameObject* player = MakePlayer({0, 3, 0});
    auto* cc = player->GetComponent<CharacterController>();
    Walk(*cc, {}, 60);
    ASSERT_TRUE(cc->IsGrounded());
    EXPECT_NEAR(player->transform().Position().y, 1.0f + 1.0f + 0.08f, 0.1f); // ground at x = 0 is y = 1
    Walk(*cc, {3, 0, 0}, 60);
    EXPECT_TRUE(cc->IsGrounded());
    EXPECT_NEAR(player->transform().Position().x, 3.0f, 0.1f);
    EXPECT_NEAR(player->transform().Position().y, 1.3f + 1.0f + 0.08f, 0.12f);
}

} // namespace
} // namespace bramble::test
