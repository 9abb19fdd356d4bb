#include "PhysicsTestWorld.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include <sstream>

namespace bramble::test {
namespace {

class TriggerTest : public PhysicsTest {};

TEST_F(TriggerTest, EnterAndExitReachBothObjectsOnceEach) {
    GameObject* zone = MakeBox("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone->AddComponent<EventLog>(log_);
    // A kinematic crate whose collider sits on a child: the body's object hears it too.
    GameObject* crate = device().CreateObject("Crate");
    crate->transform().SetPosition({5, 0, 0});
    crate->AddComponent<Rigidbody>()->SetIsKinematic(true);
    crate->AddComponent<EventLog>(log_);
    GameObject* shape = MakeBox("CrateShape", {5, 0, 0}, {1, 1, 1}, false, &crate->transform());
    shape->AddComponent<EventLog>(log_);

    Frames(5);
    EXPECT_TRUE(Take().empty());

    crate->transform().SetPosition({0.5f, 0, 0});
    Frames(10);
    EXPECT_EQ(Take(), (Lines{"Zone enter CrateShape", "CrateShape enter Zone", "Crate enter Zone"}));

    crate->transform().SetPosition({0.8f, 0.2f, 0}); // still inside: nothing new
    Frames(10);
    EXPECT_TRUE(Take().empty());

    crate->transform().SetPosition({5, 0, 0});
    Frames(3);
    EXPECT_EQ(Take(), (Lines{"Zone exit CrateShape", "CrateShape exit Zone", "Crate exit Zone"}));
}

TEST_F(TriggerTest, LeavingSeveralOverlappingTriggersExitsEachOnce) {
    for (int i = 0; i < 3; ++i) {
        GameObject* z = MakeBox("Zone" + std::to_string(i), {0.5f * float(i), 0, 0}, {3, 3, 3}, true);
        z->AddComponent<EventLog>(log_);
    }
    GameObject* player = MakePlayer({20, 0, 0});
    player->AddComponent<EventLog>(log_);
    Frames(3);
    EXPECT_EQ(Take().size(), 6u); // the zones overlap one another

    player->transform().SetPosition({0.5f, 0, 0});
    Frames(3);
    Lines entered = Take();
    EXPECT_EQ(entered.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        std::string z = "Zone" + std::to_string(i);
        EXPECT_EQ(std::count(entered.begin(), entered.end(), z + " enter Player"), 1) << z;
        EXPECT_EQ(std::count(entered.begin(), entered.end(), "Player enter " + z), 1) << z;
    }

    player->transform().SetPosition({20, 0, 0});
    Frames(3);
    Lines left = Take();
    EXPECT_EQ(left.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        std::string z = "Zone" + std::to_string(i);
        EXPECT_EQ(std::count(left.begin(), left.end(), z + " exit Player"), 1) << z;
        EXPECT_EQ(std::count(left.begin(), left.end(), "Player exit " + z), 1) << z;
    }
    Frames(5);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TriggerTest, TriggerWithoutBodyEntersAnotherTrigger) {
    // Two placed structures: plain trigger boxes, no bodies, one moved by its transform.
    GameObject* placed = MakeBox("Placed", {0, 0, 0}, {2, 2, 2}, true);
    placed->AddComponent<EventLog>(log_);
    GameObject* pending = MakeBox("Pending", {10, 0, 0}, {2, 2, 2}, true);
    pending->AddComponent<EventLog>(log_);
    Frames(3);
    EXPECT_TRUE(Take().empty());

    pending->transform().SetPosition({1.5f, 0, 0});
    Frames(2);
    EXPECT_EQ(Take(), (Lines{"Placed enter Pending", "Pending enter Placed"}));
    // Side by side, faces touching: no longer overlapping.
    pending->transform().SetPosition({2.0f, 0, 0});
    Frames(2);
    EXPECT_EQ(Take(), (Lines{"Placed exit Pending", "Pending exit Placed"}));
}

TEST_F(TriggerTest, ControllerWalkingIntoPromptVolumeTriggers) {
    MakeGround();
    GameObject* prompt = MakeBox("Prompt", {0, 1, 3}, {2, 2, 2}, true);
    prompt->AddComponent<EventLog>(log_);
    GameObject* player = MakePlayer({0, 1.1f, 0});
    auto* cc = player->GetComponent<CharacterController>();
    for (int i = 0; i < 120; ++i) {
        cc->Move({0, 0, 0.05f});
        device().Step(1.0f / 60.0f);
    }
    Lines lines = Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Prompt enter Player");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Prompt enter Player"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Prompt exit Player"), 1); // walked through it
}

TEST_F(TriggerTest, InactiveObjectsHearNothingAndDeactivationEndsContacts) {
    GameObject* zone = MakeBox("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone->AddComponent<EventLog>(log_);
    zone->SetActive(false);
    GameObject* player = MakePlayer({0, 0, 0});
    player->AddComponent<EventLog>(log_);
    Frames(5);
    EXPECT_TRUE(Take().empty()); // the zone is switched off

    zone->SetActive(true);
    Frames(2);
    EXPECT_EQ(Sorted(Take()), (Lines{"Player enter Zone", "Zone enter Player"}));

    // Switching the player off: the zone hears the exit at once, the inactive player does not.
    player->SetActive(false);
    EXPECT_EQ(Take(), (Lines{"Zone exit Player"}));
    Frames(3);
    EXPECT_TRUE(Take().empty());

    player->SetActive(true);
    Frames(2);
    EXPECT_EQ(Sorted(Take()), (Lines{"Player enter Zone", "Zone enter Player"}));

    // Disabling only the collider: both objects stay active, so both hear it.
    zone->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(Sorted(Take()), (Lines{"Player exit Zone", "Zone exit Player"}));
    zone->GetComponent<BoxCollider>()->SetEnabled(true);
    Frames(2);
    EXPECT_EQ(Take().size(), 2u);

    device().Destroy(zone);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"Player exit Zone"}));
    Frames(3);
    EXPECT_TRUE(Take().empty());
}

// Switches another object off from inside an enter callback.
class SwitchOffOnEnter : public Component {
public:
    explicit SwitchOffOnEnter(GameObject*& target) : target_(target) {}
    void OnTriggerEnter(Collider&) override {
        if (target_) target_->SetActive(false);
        target_ = nullptr;
    }

private:
    GameObject*& target_;
};

TEST_F(TriggerTest, SwitchingObjectsOffInsideCallbacksKeepsEnterBeforeExit) {
    GameObject* a = MakeBox("A", {0, 0, 0}, {2, 2, 2}, true);
    GameObject* b = MakeBox("B", {0.5f, 0, 0}, {2, 2, 2}, true);
    b->AddComponent<EventLog>(log_);
    GameObject* target = b;
    a->AddComponent<SwitchOffOnEnter>(target);
    GameObject* player = MakePlayer({30, 0, 0});
    player->AddComponent<EventLog>(log_);
    Frames(2);
    player->transform().SetPosition({0.25f, 0, 0});
    Frames(3);
    Lines lines = Take();
    // B may or may not have been entered before A's callback switched it off, but never an exit
    // without its enter, and the player, still inside A, keeps A.
    auto enterB = std::count(lines.begin(), lines.end(), "Player enter B");
    auto exitB = std::count(lines.begin(), lines.end(), "Player exit B");
    EXPECT_EQ(enterB, exitB);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Player enter A"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Player exit A"), 0);
    EXPECT_FALSE(b->ActiveSelf());
}

// Structures that stand still keep what they overlap without the simulation holding a pair
// for them; the first move judges the pair again, however long both have rested.
TEST_F(TriggerTest, RestingStructuresKeepTheirOverlapsUntilOneMoves) {
    std::vector<GameObject*> volumes, walls;
    for (int i = 0; i < 6; ++i) {
        // Prompt volumes overlapping their neighbours, each around a wall.
        volumes.push_back(MakeBox("Volume" + std::to_string(i), {1.5f * float(i), 0, 0}, {2, 2, 2}, true));
        volumes.back()->AddComponent<EventLog>(log_);
        walls.push_back(MakeBox("Wall" + std::to_string(i), {1.5f * float(i), 0, 0}, {0.5f, 0.5f, 0.5f}));
    }
    Frames(2);
    Lines first = Take();
    // Each volume meets its own wall, and volume i meets volume i + 1 (both hear that).
    EXPECT_EQ(first.size(), 6u + 2u * 5u);
    EXPECT_EQ(std::count(first.begin(), first.end(), "Volume2 enter Wall2"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "Volume2 enter Volume3"), 1);

    Frames(30);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(world_->SimulationPairCount(), 0u) << "nothing moves, so nothing is paired";
    uint64_t steps = world_->SimulatedSteps();
    Frames(30);
    EXPECT_EQ(world_->SimulatedSteps(), steps) << "an idle plot costs no simulation steps";

    // A wall carried out of its volume, then back in after everything rested again.
    walls[2]->transform().SetPosition({1.5f * 2, 5, 0});
    Frames(2);
    EXPECT_EQ(Take(), (Lines{"Volume2 exit Wall2"}));
    Frames(30);
    walls[2]->transform().SetPosition({1.5f * 2, 0, 0});
    Frames(2);
    EXPECT_EQ(Take(), (Lines{"Volume2 enter Wall2"}));

    // A volume moved within its neighbours keeps them; moved away it leaves them and its wall.
    Frames(30);
    volumes[4]->transform().SetPosition({1.5f * 4 + 0.2f, 0, 0});
    Frames(2);
    EXPECT_TRUE(Take().empty());
    Frames(30);
    volumes[4]->transform().SetPosition({1.5f * 4, 10, 0});
    Frames(2);
    EXPECT_EQ(Sorted(Take()), (Lines{"Volume3 exit Volume4", "Volume4 exit Volume3", "Volume4 exit Volume5",
                                     "Volume4 exit Wall4", "Volume5 exit Volume4"}));
}

TEST_F(TriggerTest, AControllerStandingStillLetsTheWorldIdle) {
    MakeGround();
    GameObject* prompt = MakeBox("Prompt", {0, 1, 0}, {3, 2, 3}, true);
    prompt->AddComponent<EventLog>(log_);
    GameObject* player = MakePlayer({0, 1.1f, 0});
    auto* cc = player->GetComponent<CharacterController>();
    auto frame = [&](Vector3 move) {
        // Walking moves twice a frame: the step along the ground and gravity's pull.
        cc->Move(move);
        cc->Move({0, -0.05f, 0});
        device().Step(1.0f / 60.0f);
    };
    for (int i = 0; i < 30; ++i)
        frame({});
    EXPECT_EQ(Take(), (Lines{"Prompt enter Player"}));
    ASSERT_TRUE(cc->IsGrounded());
    uint64_t steps = world_->SimulatedSteps();
    for (int i = 0; i < 30; ++i)
        frame({});
    EXPECT_EQ(world_->SimulatedSteps(), steps) << "standing on the ground is no move";
    EXPECT_TRUE(cc->IsGrounded());
    EXPECT_TRUE(Take().empty()) << "and the player is still inside the prompt";

    for (int i = 0; i < 60; ++i)
        frame({0, 0, 0.1f});
    EXPECT_GT(world_->SimulatedSteps(), steps);
    EXPECT_EQ(Take(), (Lines{"Prompt exit Player"}));
}

// A script that puts something where it already stands every frame (a beam's end on the wall it
// meets) is no move: the world stays idle. Steps too small to count on their own still add up.
TEST_F(TriggerTest, PlacingATriggerWhereItStandsIsNoMove) {
    GameObject* volume = MakeBox("Volume", {0, 0, 0}, {2, 2, 2}, true);
    volume->AddComponent<EventLog>(log_);
    GameObject* end = MakeBox("End", {1.095f, 0, 0}, {0.2f, 0.2f, 0.2f}, true);
    Frames(30);
    EXPECT_EQ(Take(), (Lines{"Volume enter End"}));
    uint64_t steps = world_->SimulatedSteps();
    for (int i = 0; i < 30; ++i) {
        end->transform().SetPosition({1.095f, 0, 0});
        Frames(1);
    }
    EXPECT_EQ(world_->SimulatedSteps(), steps) << "set where it stands, every frame";

    // Creeping out by a twentieth of a millimetre a frame: the end's box leaves the volume's at
    // x = 1.1 and must be seen to leave.
    float x = 1.095f;
    for (int i = 0; i < 400 && x < 1.11f; ++i) {
        x += 0.00005f;
        end->transform().SetPosition({x, 0, 0});
        Frames(1);
    }
    Frames(3);
    EXPECT_GT(world_->SimulatedSteps(), steps);
    EXPECT_EQ(Take(), (Lines{"Volume exit End"}));
}

// A plot loading makes thousands of structures, each put in place after it is made. Each is
// judged against what it overlaps in its first step; then it rests and holds no pairs, however
// densely they stand, while what it overlaps stays known.
TEST_F(TriggerTest, MadeAndPlacedStructuresHoldNoPairsOnceJudged) {
    for (int i = 0; i < 8; ++i) {
        GameObject* v = MakeBox("Volume" + std::to_string(i), {0, 0, 0}, {3, 2, 3}, true);
        v->AddComponent<EventLog>(log_);
        v->transform().SetPosition({0.5f * float(i), 0, 0}); // placed after it was made
    }
    // Two physics ticks (0.02 s each): the first judges them, the second rests them.
    Frames(3);
    Lines lines = Take();
    // Volumes up to five apart overlap (3 wide, half a unit apart): all 28 pairs but 0-6, 0-7
    // and 1-7, each heard on both sides.
    EXPECT_EQ(lines.size(), 50u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Volume0 enter Volume5"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Volume0 enter Volume6"), 0);
    EXPECT_EQ(world_->SimulationPairCount(), 0u) << "judged once, the new volumes rest";

    // Moved later, a volume is awake as any moved one is, and leaves what it left.
    Device::Scope scope(device());
    GameObject* last = device().Find("Volume7");
    ASSERT_NE(last, nullptr);
    last->transform().SetPosition({20, 0, 0});
    Frames(3);
    EXPECT_EQ(Sorted(Take()), (Lines{"Volume2 exit Volume7", "Volume3 exit Volume7", "Volume4 exit Volume7",
                                     "Volume5 exit Volume7", "Volume6 exit Volume7", "Volume7 exit Volume2",
                                     "Volume7 exit Volume3", "Volume7 exit Volume4", "Volume7 exit Volume5",
                                     "Volume7 exit Volume6"}));
}

// A player walking among prompt volumes while every body rests: each step tests only the pairs
// of what moved, and the volumes still hear the player come and go, in order.
TEST_F(TriggerTest, WalkingAmongVolumesWhileBodiesRestStillEntersAndLeavesEach) {
    MakeGround();
    GameObject* crate = MakeBox("Crate", {4, 0.5f, 3}, {1, 1, 1});
    auto* crateBody = crate->AddComponent<Rigidbody>();
    GameObject* parked = MakeBox("Parked", {-4, 0.5f, 3}, {1, 1, 1});
    parked->AddComponent<Rigidbody>()->SetIsKinematic(true);
    for (int i = 0; i < 3; ++i)
        MakeBox("Volume" + std::to_string(i), {0, 1, 2.0f + 3.0f * float(i)}, {2, 2, 1.5f}, true)
            ->AddComponent<EventLog>(log_);
    GameObject* player = MakePlayer({0, 1.1f, -1});
    auto* cc = player->GetComponent<CharacterController>();
    for (int i = 0; i < 240 && !crateBody->IsSleeping(); ++i)
        device().Step(1.0f / 60.0f);
    ASSERT_TRUE(crateBody->IsSleeping());
    Vector3 crateAt = crate->transform().Position();
    uint64_t steps = world_->SimulatedSteps(), shortSteps = world_->TriggerOnlySteps();
    for (int i = 0; i < 130; ++i) {
        cc->Move({0, -0.01f, 0.1f});
        device().Step(1.0f / 60.0f);
    }
    EXPECT_GT(player->transform().Position().z, 11.0f);
    EXPECT_EQ(Take(), (Lines{"Volume0 enter Player", "Volume0 exit Player", "Volume1 enter Player",
                             "Volume1 exit Player", "Volume2 enter Player", "Volume2 exit Player"}));
    EXPECT_GT(world_->SimulatedSteps() - steps, 90u);
    EXPECT_EQ(world_->TriggerOnlySteps() - shortSteps, world_->SimulatedSteps() - steps)
        << "nothing to solve while walking";
    EXPECT_TRUE(crateBody->IsSleeping());
    EXPECT_EQ(crate->transform().Position(), crateAt);
}

// The shortcut must not skip what only the full step does: a player put into a resting crate
// wakes it and pushes it out of the way.
TEST_F(TriggerTest, APlayerPutIntoARestingCrateStillPushesIt) {
    MakeGround();
    GameObject* crate = MakeBox("Crate", {0, 0.5f, 3}, {1, 1, 1});
    auto* body = crate->AddComponent<Rigidbody>();
    MakeBox("Volume", {0, 1.8f, 3}, {3, 0.6f, 3}, true)->AddComponent<EventLog>(log_); // above the crate
    GameObject* player = MakePlayer({0, 1.1f, -2});
    for (int i = 0; i < 240 && !body->IsSleeping(); ++i)
        device().Step(1.0f / 60.0f);
    ASSERT_TRUE(body->IsSleeping());
    Vector3 crateAt = crate->transform().Position();
    player->transform().SetPosition({0.3f, 1.1f, 3});
    Frames(30);
    EXPECT_GT((crate->transform().Position() - crateAt).Magnitude(), 0.05f);
    EXPECT_EQ(Take(), (Lines{"Volume enter Player"}));
}

} // namespace
} // namespace bramble::test

namespace bramble::test {
namespace {

// Spheres and capsules: one at the origin, the other put at a point 0.02 inside or outside
// of touching. Each case sits where a rougher test goes wrong: beyond a capsule's end, off its
// side, along a turned or scaled shape, capsules side by side, crossed or end to end.
struct RoundCase {
    const char* what;
    const char* fixed;  // "sphere R", "capsule R H AXIS" (axis 0 x, 1 y, 2 z) or "player"
    const char* mover;
    Vector3 at;         // where the mover goes
    Vector3 turn{};     // of the fixed one, degrees
    float scale = 1;    // of the fixed one
    bool overlaps;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.what;
}

class RoundTriggerTest : public PhysicsTest, public ::testing::WithParamInterface<RoundCase> {
protected:
    GameObject* Make(const std::string& name, const char* spec, Vector3 at) {
        std::string kind;
        float r = 0, h = 0;
        int axis = 1;
        std::istringstream in(spec);
        in >> kind >> r >> h >> axis;
        if (kind == "player") {
            GameObject* p = MakePlayer(at); // a capsule of 0.5 by 2, upright
            p->SetName(name);
            return p;
        }
        GameObject* g = device().CreateObject(name);
        g->transform().SetPosition(at);
        if (kind == "sphere") {
            auto* s = g->AddComponent<SphereCollider>();
            s->SetRadius(r);
            s->SetIsTrigger(true);
        } else {
            auto* c = g->AddComponent<CapsuleCollider>();
            c->SetRadius(r);
            c->SetHeight(h);
            c->SetDirection(axis);
            c->SetIsTrigger(true);
        }
        return g;
    }
};

TEST_P(RoundTriggerTest, EntersExactlyWhenTheShapesOverlap) {
    const RoundCase& c = GetParam();
    GameObject* fixed = Make("Fixed", c.fixed, {0, 0, 0});
    fixed->transform().SetRotation(Quaternion::Euler(c.turn.x, c.turn.y, c.turn.z));
    fixed->transform().SetLocalScale({c.scale, c.scale, c.scale});
    fixed->AddComponent<EventLog>(log_);
    GameObject* mover = Make("Mover", c.mover, {40, 0, 0});
    Frames(3);
    ASSERT_TRUE(Take().empty());
    mover->transform().SetPosition(c.at);
    Frames(3);
    EXPECT_EQ(Take(), c.overlaps ? Lines{"Fixed enter Mover"} : Lines{}) << c.what;
    mover->transform().SetPosition({40, 0, 0});
    Frames(3);
    EXPECT_EQ(Take(), c.overlaps ? Lines{"Fixed exit Mover"} : Lines{}) << c.what;
}

// The player's capsule: radius 0.5, its segment from 0.5 below to 0.5 above its position.
const RoundCase kRoundCases[] = {
    {"beside a sphere", "sphere 1", "player", {1.48f, 0, 0}, {}, 1, true},
    {"just off a sphere's side", "sphere 1", "player", {1.52f, 0, 0}, {}, 1, false},
    {"the player's lower cap on a sphere", "sphere 1", "player", {0, 1.98f, 0}, {}, 1, true},
    {"the player's lower cap just above it", "sphere 1", "player", {0, 2.02f, 0}, {}, 1, false},
    {"a cap corner inside", "sphere 1", "player", {1, 1.55f, 0}, {}, 1, true},
    {"a cap corner outside", "sphere 1", "player", {1, 1.65f, 0}, {}, 1, false},
    {"a scaled sphere reaches further", "sphere 1", "player", {2.48f, 0, 0}, {}, 2, true},
    {"past a scaled sphere", "sphere 1", "player", {2.52f, 0, 0}, {}, 2, false},
    {"beyond a capsule's end along x", "capsule 0.5 4 0", "sphere 0.5", {2.48f, 0, 0}, {}, 1, true},
    {"further beyond it", "capsule 0.5 4 0", "sphere 0.5", {2.52f, 0, 0}, {}, 1, false},
    {"over a capsule's middle", "capsule 0.5 4 0", "sphere 0.5", {1, 0.98f, 0}, {}, 1, true},
    {"just over it", "capsule 0.5 4 0", "sphere 0.5", {1, 1.02f, 0}, {}, 1, false},
    {"an upright capsule turned onto x", "capsule 0.5 4 1", "sphere 0.5", {2.48f, 0, 0}, {0, 0, 90}, 1, true},
    {"its old top is empty now", "capsule 0.5 4 1", "sphere 0.5", {0, 2.48f, 0}, {0, 0, 90}, 1, false},
    {"capsules side by side", "capsule 0.5 3 1", "capsule 0.5 3 1", {0.98f, 0.3f, 0}, {}, 1, true},
    {"capsules just apart", "capsule 0.5 3 1", "capsule 0.5 3 1", {1.02f, 0.3f, 0}, {}, 1, false},
    {"capsules end to end", "capsule 0.5 3 1", "capsule 0.5 3 1", {0, 2.98f, 0}, {}, 1, true},
    {"capsules end to end, apart", "capsule 0.5 3 1", "capsule 0.5 3 1", {0, 3.02f, 0}, {}, 1, false},
    {"capsules crossed", "capsule 0.5 4 0", "capsule 0.5 4 2", {0.7f, 0.98f, -1.2f}, {}, 1, true},
    {"capsules crossed, apart", "capsule 0.5 4 0", "capsule 0.5 4 2", {0.7f, 1.02f, -1.2f}, {}, 1, false},
    {"spheres", "sphere 0.7", "sphere 0.3", {0, 0.6f, 0.78f}, {}, 1, true},
    {"spheres apart", "sphere 0.7", "sphere 0.3", {0, 0.6f, 0.82f}, {}, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Shapes, RoundTriggerTest, ::testing::ValuesIn(kRoundCases));

} // namespace
} // namespace bramble::test
