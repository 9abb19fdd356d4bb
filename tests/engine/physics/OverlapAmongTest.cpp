#include "PhysicsTestWorld.h"
#include "engine/physics/SphereCollider.h"

namespace bramble::test {
namespace {

// The search among given colliders must find exactly what the whole-world search finds of them,
// in the same order: the plot save writes what it finds, in that order.
class OverlapAmongTest : public PhysicsTest {
protected:
    Lines Names(const std::vector<Collider*>& cs) {
        Lines out;
        for (auto* c : cs)
            out.push_back(c->gameObject().Name());
        return out;
    }
    std::vector<Collider*> Among(const std::vector<Collider*>& all, const std::vector<Collider*>& candidates) {
        std::vector<Collider*> out;
        for (Collider* c : all)
            if (std::find(candidates.begin(), candidates.end(), c) != candidates.end()) out.push_back(c);
        return out;
    }
};

TEST_F(OverlapAmongTest, FindsWhatTheWholeSearchFindsOfTheCandidatesInTheSameOrder) {
    // The box: x and z from -5 to 5, y from 0 to 4.
    const Vector3 center{0, 2, 0}, half{5, 2, 5};
    std::vector<Collider*> all;
    auto box = [&](const char* name, Vector3 at, Vector3 size, bool trigger = false) {
        Collider* c = MakeBox(name, at, size, trigger)->GetComponent<Collider>();
        all.push_back(c);
        return c;
    };
    // Made in an order other than the one they are passed in, so the order comes from the world.
    Collider* straddling = box("Straddling", {5.2f, 1, 0}, {1, 1, 1});
    Collider* inside = box("Inside", {0, 1, 0}, {1, 1, 1});
    Collider* touching = box("Touching", {5.5f, 1, 2}, {1, 1, 1}); // its face lies on the box's
    Collider* outside = box("Outside", {9, 1, 0}, {1, 1, 1});
    Collider* trigger = box("Trigger", {-3, 1, -3}, {1, 1, 1}, true);
    Collider* above = box("Above", {0, 7, 0}, {1, 1, 1});
    Collider* noCandidate = box("NotAsked", {1, 1, 1}, {1, 1, 1});
    // A part of a body: it shares its simulation object with a part outside the box.
    GameObject* body = device().CreateObject("Body");
    body->transform().SetPosition({4, 1, -4});
    body->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* near = device().CreateObject("PartIn", &body->transform());
    auto* partIn = near->AddComponent<SphereCollider>();
    partIn->SetRadius(0.4f);
    GameObject* far = device().CreateObject("PartOut", &body->transform());
    far->transform().SetLocalPosition({4, 0, 0});
    auto* partOut = far->AddComponent<SphereCollider>();
    partOut->SetRadius(0.4f);
    all.push_back(partIn);
    all.push_back(partOut);
    // Switched off: in no world at all.
    Collider* disabled = box("Disabled", {-1, 1, 1}, {1, 1, 1});
    disabled->SetEnabled(false);
    device().Step(0.02f);

    std::vector<Collider*> candidates{partOut, trigger, outside, above, touching, inside, straddling,
                                      partIn, disabled, inside};
    using Q = QueryTriggerInteraction;
    for (Q triggers : {Q::Collide, Q::Ignore}) {
        std::vector<Collider*> whole =
            Among(world_->OverlapBox(center, half, Quaternion::Identity(), LayerMask::Everything(), triggers),
                  candidates);
        std::vector<Collider*> among = world_->OverlapBoxAmong(candidates, center, half, Quaternion::Identity(),
                                                               triggers);
        EXPECT_EQ(Names(among), Names(whole));
    }
    EXPECT_EQ(Names(world_->OverlapBoxAmong(candidates, center, half)),
              (Lines{"Straddling", "Inside", "Trigger", "PartIn"}));
    EXPECT_EQ(Names(world_->OverlapBoxAmong(candidates, center, half, Quaternion::Identity(), Q::Ignore)),
              (Lines{"Straddling", "Inside", "PartIn"}));
    // A turned box: both searches agree.
    EXPECT_EQ(Names(world_->OverlapBoxAmong({outside}, {6, 2, 3}, {5, 2, 1}, Quaternion::Euler(0, 45, 0))),
              Names(Among(world_->OverlapBox({6, 2, 3}, {5, 2, 1}, Quaternion::Euler(0, 45, 0),
                                             LayerMask::Everything()),
                          {outside})));
    EXPECT_TRUE(world_->OverlapBoxAmong({noCandidate}, {0, 50, 0}, half).empty());
    EXPECT_TRUE(world_->OverlapBoxAmong({inside}, {0, std::nanf(""), 0}, half).empty());
}

} // namespace
} // namespace bramble::test
