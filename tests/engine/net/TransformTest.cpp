#include "engine/animation/Animator.h"
#include "engine/net/AnimatorParameters.h"
#include "engine/net/NetTestRig.h"
#include "engine/net/NetworkAnimator.h"
#include <map>

namespace bramble::nettest {

TEST(NetworkTransformSync, OwnershipHandOverMovesTransformAuthority) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("a");
    rig.AddDevice("b");
    rig.StartAll();
    NetworkObject* host;
    {
        Device::Scope s(rig.D(0));
        host = rig.D(0).Instantiate("Mover")->GetComponent<NetworkObject>();
        host->Spawn();
    }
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
