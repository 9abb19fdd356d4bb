/*
 * Checks what rays, box overlaps, collider bounds and layer names answer, against distances and
 * faces worked out by hand from the scene. The fixture lays four boxes in a row along z, each
 * telling one filter apart: layer, trigger or distance. Tests needing other shapes put them well
 * off that row and step the device before asking, so that the world has taken them in. The last
 * two tests do without the fixture: one looks at layer names alone, the other at components and
 * queries on a device that has no physics world.
 */
#include "PhysicsTestWorld.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"

namespace bramble::test {
namespace {

class QueryTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // The name has to exist before a test asks for a mask by it; the House box below uses the
        // same number directly.
        ASSERT_TRUE(world_->GetLayers().SetLayerName(8, "Building"));
        // Along +z from the origin: an "Ignore Raycast" box, a trigger, a plain box, a building.
        MakeBox("Ignored", {0, 0, 2}, {1, 1, 0.5f})->SetLayer(Layers::kIgnoreRaycast);
        // Each box is 0.5 deep, so its near face lies 0.25 before its centre: 1.75, 3.75, 5.75 and
        // 7.75 along the ray.
        MakeBox("Volume", {0, 0, 4}, {1, 1, 0.5f}, true);
        MakeBox("Plain", {0, 0, 6}, {1, 1, 0.5f});
        MakeBox("House", {0, 0, 8}, {1, 1, 0.5f})->SetLayer(8);
        device().Step(0.02f);
    }
    // Turns a miss into a name too, so hits and misses fit in one table of expected strings.
    std::string FirstHit(LayerMask mask, QueryTriggerInteraction triggers) {
        RaycastHit hit;
        if (!world_->Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, mask, triggers)) return "nothing";
        return hit.collider->gameObject().Name();
    }
};

TEST_F(QueryTest, RaycastFindsTheNearestAllowedCollider) {
    using Q = QueryTriggerInteraction;
    // Each row takes away or adds one filter. The first shows that the global setting lets rays
    // meet triggers; the row for Water has a valid layer with no box on it, unlike the empty mask
    // after it.
    Layers& layers = world_->GetLayers();
    struct Case {
        LayerMask mask;
        Q triggers;
        const char* expected;
    } cases[] = {
        {LayerMask::DefaultRaycastLayers(), Q::UseGlobal, "Volume"},
        {LayerMask::DefaultRaycastLayers(), Q::Ignore, "Plain"},
        {LayerMask::Everything(), Q::Ignore, "Ignored"},
        {layers.GetMask({"Building"}), Q::Collide, "House"},
        {layers.GetMask({"Water"}), Q::Collide, "nothing"},
        {LayerMask::Nothing(), Q::Collide, "nothing"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FirstHit(c.mask, c.triggers), c.expected) << c.expected;

    RaycastHit hit;
    ASSERT_TRUE(
        world_->Raycast({0, 0.2f, 0}, {0, 0, 2}, hit, 100, LayerMask::DefaultRaycastLayers(), Q::Ignore));
    // The direction passed in has length 2, yet the distance is in world units: the near face of
    // Plain at 6 - 0.25. A ray that scaled with its direction would give half of that.
    EXPECT_NEAR(hit.distance, 5.75f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 5.75f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.2f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    // Reach 5 ends before the face at 5.75, and the nearer Volume is a trigger and ignored here.
    EXPECT_FALSE(
        world_->Raycast({0, 0, 0}, {0, 0, 1}, hit, 5.0f, LayerMask::DefaultRaycastLayers(), Q::Ignore));
    // A zero vector can't be normalised; the query has to answer with a miss.
    EXPECT_FALSE(world_->Raycast({0, 0, 0}, {0, 0, 0}, hit)); // no direction
}

TEST_F(QueryTest, RaycastAllListsEveryHitNearestFirst) {
    auto hits = world_->RaycastAll({0, 0, 0}, {0, 0, 1}, 100, LayerMask::Everything());
    std::vector<std::string> names;
    for (auto& h : hits)
        names.push_back(h.collider->gameObject().Name());
    EXPECT_EQ(names, (Lines{"Ignored", "Volume", "Plain", "House"}));
    // Strictly rising distances also rule out one box being listed twice.
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_LT(hits[i - 1].distance, hits[i].distance);
    // Within 5 units lie the faces at 1.75 and 3.75; the first belongs to the box on the Ignore
    // Raycast layer, which leaves Volume.
    EXPECT_EQ(Physics::RaycastAll(device(), {0, 0, 0}, {0, 0, 1}, 5.0f).size(),
              1u); // the default mask skips one
}

TEST_F(QueryTest, OverlapBoxReturnsTriggersAndHonoursMaskAndRotation) {
    auto names = [](const std::vector<Collider*>& cs) {
        Lines out;
        for (auto* c : cs)
            out.push_back(c->gameObject().Name());
        return out;
    };
    // A long thin box along z through all four.
    EXPECT_EQ(names(world_->OverlapBox({0, 0, 5}, {0.1f, 0.1f, 4})), (Lines{"Volume", "Plain", "House"}));
    // The sizes are half extents, so this box spans z = 1 to 9 and touches all four. Asking for
    // every layer brings Ignored in, and ignoring triggers drops Volume.
    EXPECT_EQ(names(world_->OverlapBox({0, 0, 5}, {0.1f, 0.1f, 4}, Quaternion::Identity(),
                                       LayerMask::Everything(), QueryTriggerInteraction::Ignore)),
              (Lines{"Ignored", "Plain", "House"}));
    EXPECT_EQ(names(world_->OverlapBox({0, 0, 5}, {0.1f, 0.1f, 4}, Quaternion::Identity(),
                                       world_->GetLayers().GetMask({"Building"}))),
              (Lines{"House"}));
    // Turned a quarter about y it lies along x and meets only what is at z = 6.
    EXPECT_EQ(names(world_->OverlapBox({0, 0, 6}, {0.1f, 0.1f, 4}, Quaternion::Euler(0, 90, 0))),
              (Lines{"Plain"}));
    // This box begins at y = 4, while the row ends at y = 0.5.
    EXPECT_TRUE(world_->OverlapBox({0, 5, 5}, {1, 1, 1}).empty());
}

TEST_F(QueryTest, OverlapAndRayNameThePartOfACompoundBody) {
    GameObject* body = device().CreateObject("Body");
    body->transform().SetPosition({10, 0, 0});
    // Kinematic, so the step below doesn't let the body fall away from the heights the rays
    // expect.
    body->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* a = device().CreateObject("PartA", &body->transform());
    a->transform().SetLocalPosition({0, 0, -1});
    a->AddComponent<SphereCollider>()->SetRadius(0.4f);
    GameObject* b = device().CreateObject("PartB", &body->transform());
    b->transform().SetLocalPosition({0, 0, 1});
    auto* capsule = b->AddComponent<CapsuleCollider>();
    capsule->SetDirection(0);
    device().Step(0.02f);
    // Spans z = 0.8 to 1.2. PartA ends at z = -1 + 0.4 = -0.6, so only the capsule can be found,
    // though both parts share one body.
    auto found = world_->OverlapBox({10, 0, 1}, {0.2f, 0.2f, 0.2f});
    ASSERT_EQ(found.size(), 1u);
    // The answer names the child's own collider, not the body it belongs to.
    EXPECT_EQ(found[0], capsule);
    RaycastHit hit;
    ASSERT_TRUE(world_->Raycast({10, 5, -1}, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider->gameObject().Name(), "PartA");
    // The sphere's top: its centre is at y = 0 and its radius is 0.4.
    EXPECT_NEAR(hit.point.y, 0.4f, 1e-3f);
    ASSERT_TRUE(world_->Raycast({11.9f, 0, 1}, Vector3::Left(), hit)); // the capsule lies along x
    // The capsule reaches one unit from its centre at x = 10. Standing upright it would end at its
    // radius instead, so this also checks the direction set above.
    EXPECT_NEAR(hit.point.x, 11.0f, 1e-3f);
}

// A turned, stretched box: where each ray meets it and which face it meets, from the geometry.
TEST_F(QueryTest, RaysMeetATurnedScaledBoxOnTheRightFaceAtTheRightDistance) {
    const Vector3 centre{30, 1, 0};
    const Quaternion turn = Quaternion::Euler(0, 30, 0);
    GameObject* g = MakeBox("Turned", centre, {2, 2, 4});
    g->transform().SetRotation(turn);
    g->transform().SetLocalScale({1.5f, 1, 1}); // half extents 1.5, 1, 2
    device().Step(0.02f);
    // Applies turn and place but not the scale, so the table's points are in world-sized units:
    // the side is met at x = 1.5, not at 1.
    auto at = [&](Vector3 local) { return centre + turn * local; };
    // Length of the direction (1, -0.5, 0). From x = -5 to the face at -1.5 the ray covers 3.5
    // along x, which is 3.5 * 1.118 = 3.91 along its path; it arrives at y = 1.5 - 1.75 = -0.25,
    // well inside the face.
    const float slant = std::sqrt(1.25f);
    struct Case {
        const char* what;
        Vector3 from, dir; // in the box's frame
        float reach;
        bool hits;
        float distance;
        Vector3 normal; // in the box's frame
    } cases[] = {
        {"down onto the top", {0, 4, 0}, {0, -1, 0}, 10, true, 3, {0, 1, 0}},
        {"onto the stretched end", {10, 0, 0.5f}, {-1, 0, 0}, 20, true, 8.5f, {1, 0, 0}},
        {"along the long side", {0.3f, 0.2f, -9}, {0, 0, 1}, 20, true, 7, {0, 0, -1}},
        {"slanting onto the far end", {-5, 1.5f, 0}, {1, -0.5f, 0}, 20, true, 3.5f * slant, {-1, 0, 0}},
        {"just past the stretched side", {1.6f, 0, -9}, {0, 0, 1}, 20, false, 0, {}},
        {"over the top", {0, 1.05f, -9}, {0, 0, 1}, 20, false, 0, {}},
        {"short of it", {0, 4, 0}, {0, -1, 0}, 2.9f, false, 0, {}},
        {"pointing away", {0, 4, 0}, {0, 1, 0}, 20, false, 0, {}},
    };
    // The misses are near ones: 1.6 is just past the half width of 1.5, 1.05 just over the half
    // height of 1, and a reach of 2.9 just short of a distance of 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        bool found = world_->Raycast(at(c.from), turn * c.dir, hit, c.reach);
        ASSERT_EQ(found, c.hits);
        if (!found) continue;
        EXPECT_EQ(hit.collider->gameObject().Name(), "Turned");
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        Vector3 n = turn * c.normal;
        // Both normals have unit length, so a dot product of 1 means the same direction; a
        // neighbouring face would give 0.
        EXPECT_NEAR(Vector3::Dot(hit.normal, n), 1.0f, 1e-4f);
        // The direction is normalised first because the slanting case isn't of unit length, while
        // the distance is measured along the ray.
        EXPECT_LT(Vector3::Distance(hit.point, at(c.from) + (turn * c.dir).Normalized() * c.distance), 1e-3f);
    }
}

// Several parallel rays in one pass answer as each ray alone would, over boxes, other shapes,
// gaps and the caster's own collider.
TEST_F(QueryTest, ManyRaysInOnePassAnswerAsEachAloneWould) {
    GameObject* slab = MakeBox("Slab", {40, 0, 0}, {4, 1, 4});
    slab->transform().SetRotation(Quaternion::Euler(10, 20, 0));
    GameObject* ball = device().CreateObject("Ball");
    ball->transform().SetPosition({43.5f, 1, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.8f);
    GameObject* own = MakeBox("Own", {38.5f, 2, 1.5f}, {0.5f, 0.5f, 0.5f});
    device().Step(0.02f);
    // Own lies straight below the third origin and above the slab, so without being passed over it
    // would be the first thing that ray meets.
    const Collider* ignore = own->GetComponent<BoxCollider>();
    const std::vector<Vector3> origins = {
        {40, 5, 0},       // the turned slab
        {43.5f, 5, 0},    // the ball, above the slab's far edge
        {38.5f, 5, 1.5f}, // the caster's own box, passed over: the slab under it
        {47, 5, 0},       // nothing
        {41.8f, 5, 1.8f}, // a slab corner
    };
    // All origins are at y = 5. The longer reach gets through the whole scene, the shorter ends at
    // y = 0.5: still enough for the ball's top at 1.8, while for the tilted slab it depends on the
    // spot.
    for (float reach : {10.0f, 4.5f}) {
        SCOPED_TRACE(reach);
        // One slot per origin, in the same order, so a ray's answer is found by its index.
        std::vector<RaycastHit> many(origins.size());
        int found = world_->RaycastMany(origins, Vector3::Down(), many, reach, LayerMask::DefaultRaycastLayers(),
                                        QueryTriggerInteraction::UseGlobal, ignore);
        int alone = 0;
        for (size_t i = 0; i < origins.size(); ++i) {
            SCOPED_TRACE(i);
            RaycastHit one;
            bool hit = world_->Raycast(origins[i], Vector3::Down(), one, reach, LayerMask::DefaultRaycastLayers(),
                                       QueryTriggerInteraction::UseGlobal, ignore);
            // A hit adds 1, so the sum can be held against the count returned by the single pass.
            alone += hit;
            // A ray that meets nothing must leave its slot with a null collider; callers can tell
            // misses apart by that alone.
            ASSERT_EQ(many[i].collider, hit ? one.collider : nullptr);
            if (!hit) continue;
            EXPECT_NEAR(many[i].distance, one.distance, 1e-5f);
            EXPECT_LT(Vector3::Distance(many[i].normal, one.normal), 1e-5f);
        }
        EXPECT_EQ(found, alone);
        // With the long reach the winners are known from the layout. This guards against both
        // searches agreeing on a wrong answer.
        if (reach > 5) {
            EXPECT_EQ(many[1].collider->gameObject().Name(), "Ball");
            EXPECT_EQ(many[2].collider->gameObject().Name(), "Slab");
            EXPECT_EQ(many[3].collider, nullptr);
        }
    }
}

TEST_F(QueryTest, BoundsFollowPoseScaleAndShape) {
    GameObject* g = MakeBox("Crate", {1, 2, 3}, {2, 1, 4});
    auto* box = g->GetComponent<BoxCollider>();
    // An offset in the object's own space: the bounds' centre moves from y = 2 to 2.5 although the
    // transform stays.
    box->SetCenter({0, 0.5f, 0});
    Bounds b = box->GetBounds();
    EXPECT_NEAR(b.center.y, 2.5f, 1e-4f);
    EXPECT_NEAR(b.extents.x, 1.0f, 1e-4f);
    EXPECT_NEAR(b.extents.z, 2.0f, 1e-4f);
    // Turned a quarter about y and doubled: x and z trade places, everything twice the size.
    g->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    g->transform().SetLocalScale({2, 2, 2});
    b = box->GetBounds();
    // Half of the depth 4, doubled, now lies along x: 2 * 2 = 4. Along z it is half of the width
    // 2, doubled: 2.
    EXPECT_NEAR(b.extents.x, 4.0f, 1e-3f);
    EXPECT_NEAR(b.extents.z, 2.0f, 1e-3f);
    EXPECT_NEAR(b.Min().y, 2.0f, 1e-3f); // centre offset scaled too: 2 + 1 - 1
    // The same in the world once stepped, and bounds work without a world as well.
    device().Step(0.02f);
    EXPECT_NEAR(box->GetBounds().extents.x, 4.0f, 1e-3f);
    auto* sphere = device().CreateObject("Ball")->AddComponent<SphereCollider>();
    sphere->SetRadius(0.75f);
    // Size is the full width, so twice the radius.
    EXPECT_NEAR(sphere->GetBounds().Size().y, 1.5f, 1e-4f);
}

TEST(LayersTest, DefaultNamesAndRefusals) {
    Layers layers;
    EXPECT_EQ(layers.NameToLayer("Default"), 0);
    EXPECT_EQ(layers.NameToLayer("TransparentFX"), 1);
    EXPECT_EQ(layers.NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(layers.NameToLayer("Water"), 4);
    EXPECT_EQ(layers.NameToLayer("UI"), 5);
    // An unknown name gives -1, which must not be used as a shift to build a mask.
    EXPECT_EQ(layers.NameToLayer("Building"), -1);
    // Slot 3 has no name and 40 is out of range; both give an empty name, so the result doesn't
    // tell these apart.
    EXPECT_EQ(layers.LayerToName(3), "");
    EXPECT_EQ(layers.LayerToName(40), "");
    EXPECT_TRUE(layers.SetLayerName(9, "GlassBuilding"));
    EXPECT_FALSE(layers.SetLayerName(10, "GlassBuilding")); // taken
    // The mask has one bit per layer in 32 bits, which makes 31 the highest layer.
    EXPECT_FALSE(layers.SetLayerName(32, "Far"));
    EXPECT_FALSE(layers.SetLayerName(11, ""));
    // An unknown name adds no bit and doesn't spoil the others: 16 + 512 = 528.
    EXPECT_EQ(layers.GetMask({"Water", "GlassBuilding", "Nope"}).value, (1u << 4) | (1u << 9));
    EXPECT_FALSE(LayerMask::DefaultRaycastLayers().Contains(Layers::kIgnoreRaycast));
    EXPECT_TRUE(LayerMask::DefaultRaycastLayers().Contains(Layers::kDefault));
}

TEST(NoWorldTest, ComponentsWorkAndQueriesFindNothing) {
    auto dir =
        std::filesystem::temp_directory_path() / ("bramble-physics-noworld-" + std::to_string(::getpid()));
    {
        // The inner block ends the device's life before its folder is removed below.
        DeviceOptions options;
        options.dataDir = dir;
        options.echoLog = false;
        Device device(options);
        GameObject* g = device.CreateObject("Crate");
        auto* box = g->AddComponent<BoxCollider>();
        auto* rb = g->AddComponent<Rigidbody>();
        rb->SetVelocity({1, 2, 3});
        EXPECT_EQ(rb->Velocity(), (Vector3{1, 2, 3}));
        // The link between collider and body comes from the objects alone and needs no simulation.
        EXPECT_EQ(box->AttachedRigidbody(), rb);
        EXPECT_FALSE(box->InWorld());
        GameObject* p = device.CreateObject("Player");
        auto* cc = p->AddComponent<CharacterController>();
        for (int i = 0; i < 10; ++i)
            device.Step(1.0f / 60.0f);
        EXPECT_EQ(g->transform().Position(), Vector3{}); // nothing simulates it
        cc->Move({0, -1, 0});
        // With nothing to collide with, Move applies the motion in full, and no ground is ever
        // found.
        EXPECT_EQ(p->transform().Position(), (Vector3{0, -1, 0}));
        EXPECT_FALSE(cc->IsGrounded());
        RaycastHit hit;
        EXPECT_FALSE(Physics::Raycast(device, {0, 5, 0}, Vector3::Down(), hit));
        // The box would enclose both objects, so the empty answer comes from there being no world,
        // not from their places.
        EXPECT_TRUE(Physics::OverlapBox(device, {}, {10, 10, 10}).empty());
        EXPECT_EQ(Physics::Gravity(device).y, -9.81f);
        EXPECT_EQ(Physics::NameToLayer(device, "Water"), 4);
        EXPECT_EQ(Physics::NameToLayer(device, "Building"), -1);
        // Destroying the object and stepping once more checks that the components can also leave
        // without a world.
        device.Destroy(g);
        device.Step(1.0f / 60.0f);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
} // namespace bramble::test
