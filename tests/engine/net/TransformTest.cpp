#include "engine/animation/Animator.h"
#include "engine/net/AnimatorParameters.h"
#include "engine/net/NetTestRig.h"
#include "engine/net/NetworkAnimator.h"
#include <cmath>
#include <map>

namespace bramble::nettest {

TEST(NetworkTransformSync, OwnershipHandOverMovesTransformAuthority) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("a");
    rig.AddDevice("b");
    rig.StartAll();
    NetworkObject* host = rig.SpawnMover();
    rig.Settle();
    uint64_t id = host->NetworkObjectId();
    NetworkObject* a = rig.M(1).FindSpawnedObject(id);
    NetworkObject* b = rig.M(2).FindSpawnedObject(id);
    ASSERT_TRUE(a && b);

    // Owned by the host: the host moves it, the visitors follow, and a visitor's own move is
    // neither sent nor kept.
    host->transform().SetPosition({3, 0, 0});
    a->transform().SetPosition({-9, 0, 0});
    rig.Settle();
    EXPECT_NEAR(a->transform().Position().x, 3.0f, 0.01f);
    EXPECT_NEAR(b->transform().Position().x, 3.0f, 0.01f);
    EXPECT_NEAR(host->transform().Position().x, 3.0f, 1e-6f);

    host->ChangeOwnership(1);
    rig.Settle();
    EXPECT_TRUE(a->IsOwner());
    EXPECT_TRUE(a->gameObject().GetComponent<NetworkTransform>()->IsAuthority());
    EXPECT_FALSE(host->gameObject().GetComponent<NetworkTransform>()->IsAuthority());
    a->transform().SetPosition({0, 0, 7});
    rig.Settle();
    EXPECT_NEAR(host->transform().Position().z, 7.0f, 0.01f);
    EXPECT_NEAR(b->transform().Position().z, 7.0f, 0.01f);
    EXPECT_NEAR(b->transform().Position().x, 0.0f, 0.01f);

    // Back to the host: a's later moves are dropped there.
    host->RemoveOwnership();
    rig.Settle();
    a->transform().SetPosition({0, 0, -20});
    rig.Settle();
    EXPECT_NEAR(host->transform().Position().z, 7.0f, 0.01f);
    EXPECT_NEAR(a->transform().Position().z, 7.0f, 0.01f);

    // A disabled network transform neither follows nor sends.
    b->gameObject().GetComponent<NetworkTransform>()->SetEnabled(false);
    host->transform().SetPosition({1, 1, 1});
    rig.Settle();
    EXPECT_NEAR(a->transform().Position().x, 1.0f, 0.01f);
    EXPECT_NEAR(b->transform().Position().z, 7.0f, 0.01f);
}

TEST(NetworkTransformSync, AnIdleGameSendsNothing) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("a");
    rig.StartAll();
    for (int i = 0; i < 3; ++i)
        rig.SpawnPot(i);
    rig.Settle();
    uint64_t before = rig.hub.BytesCarried();
    rig.Step(120);
    EXPECT_EQ(rig.hub.BytesCarried(), before);
}

class FakeAnimator : public AnimatorParameters {
public:
    bool GetBool(const std::string& n) const override { return values_.count(n) && values_.at(n); }
    void SetBool(const std::string& n, bool v) override { Set(n, v, AnimatorParameterKind::Bool); }
    int GetInteger(const std::string& n) const override { return values_.count(n) ? values_.at(n) : 0; }
    void SetInteger(const std::string& n, int v) override { Set(n, v, AnimatorParameterKind::Int); }
    int AddParameterListener(Listener l) override {
        listeners_[++last_] = std::move(l);
        return last_;
    }
    void RemoveParameterListener(int token) override { listeners_.erase(token); }
    size_t ListenerCount() const { return listeners_.size(); }

private:
    void Set(const std::string& n, int v, AnimatorParameterKind k) {
        if (values_.count(n) && values_[n] == v) return;
        values_[n] = v;
        for (auto& [t, l] : listeners_)
            l(n, k);
    }
    std::map<std::string, int> values_;
    std::map<int, Listener> listeners_;
    int last_ = 0;
};

// Moving objects' states go unsequenced over a link that loses a third of them and lets the rest
// overtake each other; once everything stops, every device holds each object where its
// authority left it, and the values (sent reliably) agree as well.
TEST(NetworkTransformSync, LostAndOvertakenStatesStillEndAgreed) {
    // Each seed loses a different set; over these, some last state before a stop is lost.
    uint64_t lost = 0;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        InMemoryNetOptions options;
        options.seed = seed;
        options.unsequencedLoss = 0.35;
        options.latencyFrames = 1;
        options.jitterFrames = 4;
        NetRig rig(options);
        rig.AddDevice("host");
        rig.AddDevice("a");
        rig.AddDevice("b");
        rig.StartAll();
        // Two movers of the host's and one of visitor a's, whose states pass through the host.
        std::vector<uint64_t> ids;
        for (uint64_t owner : {0, 0, 1})
            ids.push_back(rig.SpawnMover(owner)->NetworkObjectId());
        NetworkObject* pot = rig.SpawnPot(1);
        rig.Settle();
        auto authority = [&](size_t i) { return rig.M(i == 2 ? 1 : 0).FindSpawnedObject(ids[i]); };
        for (size_t i = 0; i < ids.size(); ++i)
            ASSERT_NE(authority(i), nullptr);

        // Each mover stops at a frame of its own.
        for (int f = 1; f <= 90; ++f) {
            for (size_t i = 0; i < ids.size(); ++i)
                if (f <= 60 + 15 * int(i))
                    authority(i)->transform().SetPosition(
                        {float(f) * 0.1f, float(i), std::sin(float(f) * 0.2f + float(i))});
            pot->gameObject().GetComponent<TestPot>()->FruitID = f;
            rig.Step();
        }
        rig.Step(60);
        lost += rig.hub.PacketsLost();
        for (size_t i = 0; i < ids.size(); ++i) {
            Vector3 want = authority(i)->transform().Position();
            for (size_t d = 0; d < 3; ++d) {
                NetworkObject* o = rig.M(d).FindSpawnedObject(ids[i]);
                ASSERT_NE(o, nullptr);
                Vector3 at = o->transform().Position();
                EXPECT_LT((at - want).Magnitude(), 1e-3f) << "mover " << i << " on device " << d;
            }
        }
        for (size_t d = 1; d < 3; ++d) {
            auto* p = rig.Find<TestPot>(d, pot->NetworkObjectId());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(int(p->FruitID), 90) << "device " << d;
        }
    }
    EXPECT_GT(lost, 0u) << "the link lost states on the way";
}

// A state that arrives after a newer one was taken changes nothing.
TEST(NetworkTransformSync, AStateOlderThanOneTakenIsDropped) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("a");
    rig.StartAll();
    NetworkObject* host = rig.SpawnMover();
    rig.Settle();
    NetworkObject* a = rig.M(1).FindSpawnedObject(host->NetworkObjectId());
    ASSERT_NE(a, nullptr);
    auto* nt = a->gameObject().GetComponent<NetworkTransform>();
    TransformStateMsg newer;
    newer.objectId = host->NetworkObjectId();
    newer.flags = TransformStateMsg::kPosition | TransformStateMsg::kTeleport;
    newer.sequence = 5000;
    newer.position = {4, 0, 0};
    TransformStateMsg older = newer;
    older.sequence = 4999;
    older.position = {-4, 0, 0};
    EXPECT_TRUE(nt->ApplyRemote(newer));
    EXPECT_FALSE(nt->ApplyRemote(older));
    EXPECT_FALSE(nt->ApplyRemote(newer)) << "the same state twice is taken once";
    EXPECT_NEAR(a->transform().Position().x, 4.0f, 1e-6f);
    // Numbers wrap around: a state just past the top of the range is still newer.
    newer.sequence = 0xfffffff0u;
    EXPECT_FALSE(nt->ApplyRemote(newer)) << "more than half the range back is older";
}

// The host puts a visitor's mover under one of its own. A state the visitor wrote before it heard
// of that is relative to the root: read under the new parent it would put the mover twice as far
// out. Nor may the host's copy glide back to the old local target.
TEST(NetworkTransformSync, AStateWrittenUnderAnotherParentIsDroppedAndTheCopyKeepsItsPlace) {
    InMemoryNetOptions options;
    options.latencyFrames = 3;
    NetRig rig(options);
    rig.AddDevice("host");
    rig.AddDevice("a");
    rig.StartAll();
    NetworkObject* carrier = rig.SpawnMover();
    NetworkObject* rider = rig.SpawnMover(1);
    rig.Settle();
    NetworkObject* own = rig.M(1).FindSpawnedObject(rider->NetworkObjectId());
    ASSERT_NE(own, nullptr);
    const Vector3 deck{50, 2, 10};
    carrier->transform().SetPosition(deck);
    own->transform().SetPosition(deck + Vector3{0, 0.5f, 0});
    rig.Settle();
    ASSERT_LT((rider->transform().Position() - own->transform().Position()).Magnitude(), 1e-3f);

    {
        Device::Scope s(rig.D(0));
        ASSERT_TRUE(rider->TrySetParent(carrier, true));
    }
    auto* nt = rider->gameObject().GetComponent<NetworkTransform>();
    TransformStateMsg stale;
    stale.objectId = rider->NetworkObjectId();
    stale.flags = TransformStateMsg::kPosition | TransformStateMsg::kTeleport;
    stale.sequence = 100000;
    stale.position = deck; // a world pose, written at the root
    EXPECT_FALSE(nt->ApplyRemote(stale)) << "written under no parent, the rider now has one";
    for (int f = 0; f < 30; ++f) {
        rig.Step();
        EXPECT_LT((rider->transform().Position() - deck).Magnitude(), 1.0f) << "frame " << f;
        // The visitor keeps moving while the reparent is on its way.
        own->transform().SetPosition(deck + Vector3{0, 0.5f, 0.01f * float(f)});
    }
    rig.Settle();
    ASSERT_NE(own->transform().Parent(), nullptr);
    EXPECT_EQ(own->transform().Parent()->gameObject().GetComponent<NetworkObject>()->NetworkObjectId(),
              carrier->NetworkObjectId());
    EXPECT_LT((rider->transform().Position() - own->transform().Position()).Magnitude(), 1e-3f);

    // Under the same parent a state is taken.
    stale.parentId = carrier->NetworkObjectId();
    stale.position = {0, 1, 0};
    EXPECT_TRUE(nt->ApplyRemote(stale));
    EXPECT_LT((rider->transform().Position() - (deck + Vector3{0, 1, 0})).Magnitude(), 1e-3f);
}

TEST(NetworkAnimatorSync, HostParametersReachEveryDeviceAndLateJoiners) {
    NetRig rig;
    std::vector<std::unique_ptr<FakeAnimator>> animators;
    auto add = [&](const std::string& name) {
        Device& d = rig.AddDevice(name);
        animators.push_back(std::make_unique<FakeAnimator>());
        FakeAnimator* fake = animators.back().get();
        d.Content().RegisterTemplate("Dancer", [fake](GameObject& g) {
            g.AddComponent<NetworkObject>();
            g.AddComponent<NetworkAnimator>()->SetAnimator(fake);
        });
    };
    add("host");
    add("a");
    rig.StartAll();
    NetworkObject* dancer;
    {
        Device::Scope s(rig.D(0));
        dancer = rig.D(0).Instantiate("Dancer")->GetComponent<NetworkObject>();
        animators[0]->SetBool("IsHolding", true); // before the spawn: goes in the spawn state
        dancer->Spawn();
        animators[0]->SetInteger("Stage", 3);
    }
    rig.Settle();
    EXPECT_TRUE(animators[1]->GetBool("IsHolding"));
    EXPECT_EQ(animators[1]->GetInteger("Stage"), 3);

    // A visitor's own setting stays on that visitor.
    animators[1]->SetInteger("Stage", 9);
    rig.Settle();
    EXPECT_EQ(animators[0]->GetInteger("Stage"), 3);

    {
        Device::Scope s(rig.D(0));
        animators[0]->SetBool("IsHolding", false);
        animators[0]->SetInteger("Stage", 4);
    }
    add("late");
    ASSERT_TRUE(rig.M(2).StartClient());
    rig.Settle();
    EXPECT_FALSE(animators[1]->GetBool("IsHolding"));
    EXPECT_EQ(animators[1]->GetInteger("Stage"), 4);
    EXPECT_FALSE(animators[2]->GetBool("IsHolding"));
    EXPECT_EQ(animators[2]->GetInteger("Stage"), 4);

    rig.devices.clear(); // destroying the components lets go of the animators
    for (auto& a : animators)
        EXPECT_EQ(a->ListenerCount(), 0u);
}

TEST(NetworkAnimatorSync, DrivesTheEngineAnimatorOnItsObject) {
    NetRig rig;
    for (const char* name : {"host", "visitor"})
        rig.AddDevice(name).Content().RegisterTemplate("Holder", [](GameObject& g) {
            g.AddComponent<NetworkObject>();
            g.AddComponent<Animator>();
            g.AddComponent<NetworkAnimator>();
        });
    rig.StartAll();
    NetworkObject* holder;
    {
        Device::Scope s(rig.D(0));
        holder = rig.D(0).Instantiate("Holder")->GetComponent<NetworkObject>();
        holder->Spawn();
        holder->gameObject().GetComponent<Animator>()->SetBool("IsHolding", true);
        holder->gameObject().GetComponent<Animator>()->SetFloat("Speed", 2.0f);
    }
    rig.Settle();
    NetworkObject* remote = rig.M(1).FindSpawnedObject(holder->NetworkObjectId());
    ASSERT_NE(remote, nullptr);
    auto* animator = remote->gameObject().GetComponent<Animator>();
    EXPECT_TRUE(animator->GetBool("IsHolding"));
    EXPECT_FALSE(animator->HasParameter("Speed"));
}

} // namespace bramble::nettest
