/*
 * Runs several devices in one process and checks remote calls and replicated variables between a
 * host and its visitors. Device 0 is the host in these tests, and the others look up their own
 * copy of a spawned object by its network id. Calls and writes are made on one copy, Settle lets
 * the messages travel, and then the effects are read on the other copies. Logs and traffic
 * counters show what was refused or never sent.
 */
#include "engine/net/NetTestRig.h"

namespace bramble::nettest {

namespace {
// Counted in the logs by exact text, so it has to match the engine's message word for word.
constexpr const char* kOwnerOnly = "Only the owner can invoke a ServerRpc that requires ownership!";

// Calls declared out of wire-id order: on the wire each goes by its place in wire-id order.
class Shuffled : public NetworkedComponent {
public:
    // Keeps the order of arrival, so a mix-up between methods or between messages shows up in the
    // comparison.
    std::vector<std::string> heard;
    void LateServerRpc(int32_t v) { heard.push_back("late " + std::to_string(v)); }
    void EarlyServerRpc(int32_t v) { heard.push_back("early " + std::to_string(v)); }
    void MiddleClientRpc(int32_t v) { heard.push_back("middle " + std::to_string(v)); }
    // The ids run 9, 1, 5 in order of declaration, so wire-id order is early, middle, late. If one
    // side went by declaration and the other by id, a call would land in the wrong method.
    ServerRpc<&Shuffled::LateServerRpc> late{this, 0x33330009};
    ServerRpc<&Shuffled::EarlyServerRpc> early{this, 0x33330001};
    ClientRpc<&Shuffled::MiddleClientRpc> middle{this, 0x33330005};
    BRAMBLE_COMPONENT(Shuffled)
};

// The same calls on a type no device registers: named by wire id, as the join cannot compare it.
class Unlisted : public Shuffled {
public:
    BRAMBLE_COMPONENT(Unlisted)
};
} // namespace

TEST(ServerCalls, EachCallReachesItsOwnMethodWhetherNamedBySlotOrByWireId) {
    NetRig rig;
    for (const char* name : {"host", "visitor"}) {
        Device& d = rig.AddDevice(name);
        Device::Scope s(d);
        // Only Shuffled is registered. Unlisted is left out on purpose and yet sits on the same
        // object, so both ways of naming a call are used.
        d.GetModule<NetModule>()->RegisterType<Shuffled>();
        // Both devices register the template under the same name and with the same components, so
        // the visitor can build a matching copy.
        d.Content().RegisterTemplate("Both", [](GameObject& g) {
            g.AddComponent<NetworkObject>();
            g.AddComponent<Shuffled>();
            g.AddComponent<Unlisted>();
        });
    }
    rig.StartAll();
    NetworkObject* o = nullptr;
    {
        Device::Scope s(rig.D(0));
        o = rig.D(0).Instantiate("Both")->GetComponent<NetworkObject>();
        o->Spawn();
    }
    rig.Settle();
    GameObject& host = o->gameObject();
    GameObject& copy = rig.M(1).FindSpawnedObject(o->NetworkObjectId())->gameObject();
    // The cast to the base type lets one loop body drive both components.
    for (Shuffled* c : {copy.GetComponent<Shuffled>(), static_cast<Shuffled*>(copy.GetComponent<Unlisted>())}) {
        Device::Scope s(rig.D(1));
        c->late(1);
        c->early(2);
    }
    rig.Settle();
    {
        Device::Scope s(rig.D(0));
        host.GetComponent<Shuffled>()->middle(3);
        host.GetComponent<Unlisted>()->middle(4);
    }
    rig.Settle();
    // The host hears the two server calls in the order they were sent, and its own client call as
    // well. The visitor hears only the client call, as server calls do not run where they were
    // made.
    EXPECT_EQ(host.GetComponent<Shuffled>()->heard, (std::vector<std::string>{"late 1", "early 2", "middle 3"}));
    EXPECT_EQ(host.GetComponent<Unlisted>()->heard, (std::vector<std::string>{"late 1", "early 2", "middle 4"}));
    EXPECT_EQ(copy.GetComponent<Shuffled>()->heard, (std::vector<std::string>{"middle 3"}));
    EXPECT_EQ(copy.GetComponent<Unlisted>()->heard, (std::vector<std::string>{"middle 4"}));
    // Nothing was dropped on either side, so no call failed to find its target.
    EXPECT_EQ(rig.M(0).GetStats().messagesDropped, 0u);
    EXPECT_EQ(rig.M(1).GetStats().messagesDropped, 0u);
}

TEST(ServerCalls, OwnerOnlyCallsRunForTheOwnerAndAreRefusedForOthers) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("owner");
    rig.AddDevice("other");
    rig.StartAll();
    // The owner is device 1, so device 2 is a visitor without rights to this pot.
    NetworkObject* pot = rig.SpawnPot(1, /*owner*/ 1);
    rig.Settle();
    auto* hostPot = pot->gameObject().GetComponent<TestPot>();
    auto* ownerPot = rig.Find<TestPot>(1, pot->NetworkObjectId());
    auto* otherPot = rig.Find<TestPot>(2, pot->NetworkObjectId());
    ASSERT_TRUE(ownerPot && otherPot);

    ownerPot->harvest(4, true, 2.5f, Vector3{1, 2, 3}, std::optional<std::string>("Moss"));
    rig.Settle();
    EXPECT_EQ(hostPot->harvests, 1);
    EXPECT_EQ(hostPot->lastAmount, 1006);
    EXPECT_EQ(hostPot->lastSender, 1u);
    EXPECT_EQ(hostPot->lastAt, (Vector3{1, 2, 3}));
    // Arguments of several types, an optional string among them, arrive with their values intact.
    EXPECT_EQ(hostPot->lastPaint, std::optional<std::string>("Moss"));

    // A visitor that does not own the object does not send; the host does not run it for itself.
    otherPot->harvest(1, false, 0.0f, Vector3{}, std::nullopt);
    {
        // Makes the host the current device for this call, so that the refusal is logged there.
        Device::Scope s(rig.D(0));
        hostPot->harvest(1, false, 0.0f, Vector3{}, std::nullopt);
    }
    rig.Settle();
    EXPECT_EQ(hostPot->harvests, 1);
    // Exactly one refusal on each of the two devices: the visitor's call is turned down where it
    // was made and does not reach the host's log as a second entry.
    EXPECT_EQ(rig.D(2).GetLog().Count(kOwnerOnly), 1u);
    EXPECT_EQ(rig.D(0).GetLog().Count(kOwnerOnly), 1u);
    EXPECT_EQ(otherPot->harvests, 0);

    // Calls open to anyone carry the sender; the host's own call runs at once with sender 0.
    otherPot->poke();
    rig.Settle();
    // A poke raises the same counter as a harvest, so it goes from 1 to 2 here.
    EXPECT_EQ(hostPot->harvests, 2);
    EXPECT_EQ(hostPot->lastSender, 2u);
    {
        Device::Scope s(rig.D(0));
        hostPot->poke();
    }
    // No Settle comes before this check, because the host's own call has run by the time poke
    // returns.
    EXPECT_EQ(hostPot->harvests, 3);
    EXPECT_EQ(hostPot->lastSender, 0u);
}

TEST(ServerCalls, NothingHappensWithoutANetworkGame) {
    NetRig rig;
    Device& d = rig.AddDevice("alone");
    Device::Scope s(d);
    // StartAll was never called, so the pot exists on one device with no host, visitor or spawn
    // behind it.
    GameObject* g = d.Instantiate("Pot");
    auto* pot = g->GetComponent<TestPot>();
    pot->poke();
    pot->harvest(1, false, 0.0f, Vector3{}, std::nullopt);
    pot->show(5);
    d.Step(0.016f);
    // The calls are dropped and do not run locally either, including poke, which anyone may call.
    EXPECT_EQ(pot->harvests, 0);
    EXPECT_TRUE(pot->shown.empty());
    // Without a network game values are plain local state.
    pot->FruitID = 12;
    EXPECT_EQ(pot->FruitID.Value(), 12);
    EXPECT_EQ(pot->changes.size(), 0u); // no one subscribed: it was never spawned
    EXPECT_FALSE(d.GetLog().Contains("cannot write"));
}

TEST(ClientCalls, RunOnTheHostAndEveryClientAndAClientSendsNone) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("a");
    rig.AddDevice("b");
    rig.StartAll();
    NetworkObject* pot = rig.SpawnPot(1);
    rig.Settle();
    auto* hostPot = pot->gameObject().GetComponent<TestPot>();
    {
        Device::Scope s(rig.D(0));
        hostPot->show(7);
        hostPot->show(-3);
    }
    // Checked before Settle: the host runs its own client calls at once, while the visitors get
    // them by message.
    EXPECT_EQ(hostPot->shown, (std::vector<int>{7, -3}));
    rig.Settle();
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(rig.Find<TestPot>(i, pot->NetworkObjectId())->shown, (std::vector<int>{7, -3}));

    auto* a = rig.Find<TestPot>(1, pot->NetworkObjectId());
    // Taken after Settle, when the earlier traffic is done, so any increase would come from the
    // call below.
    uint64_t before = rig.M(1).GetStats().bytesSent;
    a->show(99);
    rig.Settle();
    EXPECT_EQ(rig.M(1).GetStats().bytesSent, before);
    EXPECT_EQ(hostPot->shown.size(), 2u);
    // The client does not run the call on itself either; its list still holds only the host's two
    // values.
    EXPECT_EQ(a->shown.size(), 2u);
}

TEST(ReplicatedVariables, OnlyTheHostWritesAndFieldTextRoundTrips) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("visitor");
    rig.StartAll();
    NetworkObject* pot = rig.SpawnPot(3);
    rig.Settle();
    auto* hostPot = pot->gameObject().GetComponent<TestPot>();
    auto* remote = rig.Find<TestPot>(1, pot->NetworkObjectId());
    ASSERT_NE(remote, nullptr);

    // Set reports the refusal through its result, and the local value stays at 3, so the client
    // never shows a number the host does not have.
    EXPECT_FALSE(remote->FruitID.Set(8));
    EXPECT_EQ(remote->FruitID.Value(), 3);
    EXPECT_TRUE(rig.D(1).GetLog().Contains("a client cannot write the replicated variable \"FruitID\""));
    rig.Settle();
    EXPECT_EQ(hostPot->FruitID.Value(), 3);

    // The field list writes replicated variables as text and reads them back through the host.
    const FieldTable& fields = TestPot::StaticFields();
    ASSERT_EQ(fields.fields.size(), 3u);
    hostPot->Ripe = true;
    hostPot->Paint = FixedString128("Sunset Orange");
    // Here write turns a field into text and read takes text in. Booleans use a capital letter, as
    // in "True".
    EXPECT_EQ(fields.Find("FruitID")->write(*hostPot), std::optional<std::string>("3"));
    EXPECT_EQ(fields.Find("Ripe")->write(*hostPot), std::optional<std::string>("True"));
    EXPECT_EQ(fields.Find("Paint")->write(*hostPot), std::optional<std::string>("Sunset Orange"));
    EXPECT_TRUE(fields.Find("FruitID")->readable);
    // Going through read has the same effect as assigning the variable: the host's new values are
    // sent to the visitor.
    fields.Find("FruitID")->read(*hostPot, "21");
    fields.Find("Ripe")->read(*hostPot, "False");
    fields.Find("Paint")->read(*hostPot, "Deep Sea");
    fields.Find("FruitID")->read(*remote, "55"); // refused on the visitor
    rig.Settle();
    EXPECT_EQ(remote->FruitID.Value(), 21);
    EXPECT_FALSE(remote->Ripe.Value());
    EXPECT_EQ(remote->Paint.Value().View(), "Deep Sea");
    // A single change from 3 to 21: neither the refused Set(8) nor the refused "55" raised a
    // notification.
    EXPECT_EQ(remote->changes, (std::vector<std::pair<int, int>>{{3, 21}}));
    EXPECT_EQ(hostPot->FruitID.Value(), 21);
}

TEST(ReplicatedVariables, WritingTheSameValueSendsNothing) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("visitor");
    rig.StartAll();
    NetworkObject* pot = rig.SpawnPot(3);
    rig.Settle();
    // Must follow Settle, or the traffic of joining and spawning would be counted too.
    uint64_t before = rig.M(0).GetStats().bytesSent;
    // The pot was spawned with 3, so this assignment changes nothing and the byte count must stay
    // exactly equal.
    pot->gameObject().GetComponent<TestPot>()->FruitID = 3;
    rig.Settle();
    EXPECT_EQ(rig.M(0).GetStats().bytesSent, before);
}

} // namespace bramble::nettest
