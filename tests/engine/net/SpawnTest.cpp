/*
 * Follows networked objects through their whole life as seen from several devices: spawning,
 * changing values, joining late, parenting, scene loads, despawning and the end of a session. The
 * pattern is the same throughout: act on the host, step enough frames for the messages to arrive,
 * then look up the counterpart on another device by its network id and compare. Pointers to remote
 * components are only good while the object is spawned, so after a despawn the tests search again.
 */
#include "engine/net/NetTestRig.h"

namespace bramble::nettest {

// Spawns, values and despawns reach devices that were there and devices that came later, the
// same under a clean link and under seeded latency and jitter.
class SpawnTest : public testing::TestWithParam<InMemoryNetOptions> {};

TEST_P(SpawnTest, SpawnValuesAndDespawnReachEveryDeviceIncludingLateJoiners) {
    NetRig rig(GetParam());
    rig.AddDevice("host");
    rig.AddDevice("early");
    rig.StartAll();
    ASSERT_TRUE(rig.M(1).IsConnectedClient());
    EXPECT_EQ(rig.M(0).ConnectedClientsIds(), (std::vector<uint64_t>{0, 1}));

    NetworkObject* pot = rig.SpawnPot(7);
    uint64_t id = pot->NetworkObjectId();
    ASSERT_NE(id, 0u);
    rig.Settle();
    auto* early = rig.Find<TestPot>(1, id);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->FruitID.Value(), 7);
    EXPECT_EQ(early->GetNetworkObject()->TemplateName(), "Pot");
    EXPECT_EQ(early->gameObject().Name(), "Pot(Clone)");

    auto* hostPot = pot->gameObject().GetComponent<TestPot>();
    hostPot->FruitID = 9;
    hostPot->Ripe = true;
    hostPot->Paint = FixedString128("Moss Green");
    rig.Settle();
    EXPECT_EQ(early->FruitID.Value(), 9);
    EXPECT_TRUE(early->Ripe.Value());
    EXPECT_EQ(early->Paint.Value().View(), "Moss Green");
    // Exactly one entry on either side: the 7 was set before the spawn and counts as the initial
    // value, so only the step from 7 to 9 is a change.
    EXPECT_EQ(early->changes, (std::vector<std::pair<int, int>>{{7, 9}}));
    EXPECT_EQ(hostPot->changes, (std::vector<std::pair<int, int>>{{7, 9}}));

    // A late joiner gets the current value in place before the object's first frame.
    rig.AddDevice("late");
    ASSERT_TRUE(rig.M(2).StartClient());
    rig.Settle();
    auto* late = rig.Find<TestPot>(2, id);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->FruitID.Value(), 9);
    EXPECT_EQ(late->fruitAtFirstFrame, 9);
    EXPECT_TRUE(late->changes.empty()); // the initial value is not reported as a change
    EXPECT_EQ(late->Paint.Value().View(), "Moss Green");

    pot->Despawn();
    rig.Settle();
    EXPECT_EQ(rig.M(1).FindSpawnedObject(id), nullptr);
    EXPECT_EQ(rig.M(2).FindSpawnedObject(id), nullptr);
    // Losing the id is not enough. The game object itself has to be gone as well, which the search
    // by type checks.
    EXPECT_EQ(rig.D(1).FindObjectOfType<TestPot>(), nullptr);
    EXPECT_EQ(rig.D(2).FindObjectOfType<TestPot>(), nullptr);

    rig.AddDevice("after");
    // Joins after the despawn, so the state sent to a new client must no longer contain the pot.
    ASSERT_TRUE(rig.M(3).StartClient());
    rig.Settle();
    EXPECT_TRUE(rig.M(3).IsConnectedClient());
    EXPECT_EQ(rig.D(3).FindObjectOfType<TestPot>(), nullptr);
}

// With 2 frames of latency and up to 3 of jitter, the three trips of a join take about 15 frames,
// well within the 30 that Settle steps.
InMemoryNetOptions Jittery() {
    InMemoryNetOptions o;
    o.seed = 42;
    o.latencyFrames = 2;
    o.jitterFrames = 3;
    return o;
}

// Runs each TEST_P of the suite twice, first over the default link and then over the delayed one.
INSTANTIATE_TEST_SUITE_P(Links, SpawnTest, testing::Values(InMemoryNetOptions{}, Jittery()));

TEST(SpawnRules, OnlyRegisteredTemplatesSpawnAndPlayerObjectsAreKeptPerClient) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("visitor");
    rig.StartAll();
    Device::Scope scope(rig.D(0));
    // Built in code rather than from a template: other devices could not rebuild it.
    GameObject* loose = rig.D(0).CreateObject("Loose");
    auto* no = loose->AddComponent<NetworkObject>();
    // A refused spawn doesn't throw. It leaves the object unspawned and writes a log line, which
    // is what the next two checks look at.
    no->Spawn();
    EXPECT_FALSE(no->IsSpawned());
    EXPECT_TRUE(
        rig.D(0).GetLog().Contains("cannot spawn Loose: it was not made from a registered object template"));

    GameObject* player = rig.D(0).Instantiate("Mover");
    auto* pno = player->GetComponent<NetworkObject>();
    // Watches the object without keeping it alive, so the end of the test can ask whether it still
    // exists without touching a dead pointer.
    Ref<GameObject> playerRef(player);
    pno->SpawnAsPlayerObject(1, false);
    GameObject* second = rig.D(0).Instantiate("Mover");
    // Client 1 already has a player object, so this second one is refused and stays unspawned.
    // That also makes it free to be tried again for client 5, which isn't connected.
    second->GetComponent<NetworkObject>()->SpawnAsPlayerObject(1);
    EXPECT_FALSE(second->GetComponent<NetworkObject>()->IsSpawned());
    second->GetComponent<NetworkObject>()->SpawnAsPlayerObject(5);
    EXPECT_TRUE(rig.D(0).GetLog().Contains("no such client is connected"));
    rig.Settle();

    EXPECT_EQ(rig.M(0).FindClient(1)->PlayerObject.Get(), pno);
    NetworkObject* remote = rig.M(1).FindSpawnedObject(pno->NetworkObjectId());
    ASSERT_NE(remote, nullptr);
    // The same networked object is the local player on the visitor and not on the host, because
    // the answer depends on which device asks.
    EXPECT_TRUE(remote->IsLocalPlayer());
    EXPECT_TRUE(remote->IsPlayerObject());
    EXPECT_FALSE(pno->IsLocalPlayer());
    EXPECT_EQ(rig.M(1).FindClient(1)->PlayerObject.Get(), remote);

    // The visitor leaves: its player goes on the host and its departure is announced.
    std::vector<uint64_t> left;
    rig.M(0).OnClientDisconnected.Add([&](uint64_t id) { left.push_back(id); });
    // The visitor ends its own session, and the host has to notice and clean up without any call
    // on its side.
    rig.M(1).Shutdown();
    rig.Step(4);
    EXPECT_EQ(left, (std::vector<uint64_t>{1}));
    EXPECT_EQ(rig.M(0).ConnectedClientsIds(), (std::vector<uint64_t>{0}));
    EXPECT_FALSE(playerRef);
}

TEST(SpawnRules, ClientsLoseSpawnedObjectsWhenTheHostEnds) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("visitor");
    rig.StartAll();
    std::vector<uint64_t> gone;
    rig.M(1).OnClientDisconnected.Add([&](uint64_t id) { gone.push_back(id); });
    int despawns = 0;
    NetworkObject* pot = rig.SpawnPot(3);
    rig.Step(4);
    auto* remote = rig.Find<TestPot>(1, pot->NetworkObjectId());
    ASSERT_NE(remote, nullptr);
    // Despite its name, this counts value changes. It must stay 0, since taking the object down
    // may not be reported as a change of its variables.
    remote->FruitID.OnValueChanged([&](const int&, const int&) { ++despawns; });
    rig.M(0).Shutdown();
    rig.Step(4);
    EXPECT_FALSE(rig.M(1).IsListening());
    // The client hears of the loss under its own id, 1, not the host's.
    EXPECT_EQ(gone, (std::vector<uint64_t>{1}));
    EXPECT_EQ(rig.D(1).FindObjectOfType<TestPot>(), nullptr);
    EXPECT_EQ(despawns, 0);
}

TEST(SceneSync, SceneObjectsAreMatchedByOrderAndParentingReplicates) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("visitor");
    {
        Device::Scope s(rig.D(0));
        // Loaded before the session starts, so the visitor learns of the scene while joining and
        // not through a later load message.
        rig.D(0).LoadSceneNow("Island");
    }
    rig.StartAll();
    // The visitor followed the host into the scene and its placed pots became the host's.
    EXPECT_EQ(rig.D(1).ActiveScene(), "Island");
    auto hostPots = rig.D(0).FindObjectsOfType<TestPot>();
    auto visitorPots = rig.D(1).FindObjectsOfType<TestPot>();
    ASSERT_EQ(hostPots.size(), 2u);
    ASSERT_EQ(visitorPots.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(visitorPots[i]->IsSpawned());
        // Both devices built their pots separately. Equal ids at equal positions show that the
        // visitor's placed objects were adopted and not spawned a second time.
        EXPECT_EQ(visitorPots[i]->NetworkObjectId(), hostPots[i]->NetworkObjectId());
        EXPECT_EQ(visitorPots[i]->gameObject().Name(), hostPots[i]->gameObject().Name());
        EXPECT_EQ(visitorPots[i]->transform().Parent()->gameObject().Name(), "Shelf");
    }

    // Parenting under another spawned object: explicit, and noticed when done by hand.
    NetworkObject* a = rig.SpawnPot(1);
    NetworkObject* b = rig.SpawnPot(2);
    {
        Device::Scope s(rig.D(0));
        a->transform().SetPosition({5, 0, 0});
        // The explicit way to set a parent, which can report failure. The plain SetParent further
        // down has to be noticed by the network layer without such a call.
        ASSERT_TRUE(b->TrySetParent(a, false));
        b->transform().SetLocalPosition({0, 1, 0});
    }
    rig.Settle();
    NetworkObject* rb = rig.M(1).FindSpawnedObject(b->NetworkObjectId());
    ASSERT_NE(rb, nullptr);
    ASSERT_NE(rb->transform().Parent(), nullptr);
    EXPECT_EQ(&rb->transform().Parent()->gameObject(),
              &rig.M(1).FindSpawnedObject(a->NetworkObjectId())->gameObject());
    // The parent stands at (5, 0, 0) and the child at (0, 1, 0) relative to it, so its world
    // position is (5, 1, 0).
    EXPECT_NEAR(rb->transform().Position().x, 5.0f, 0.01);
    EXPECT_NEAR(rb->transform().Position().y, 1.0f, 0.01);
    b->transform().SetParent(nullptr);
    rig.Settle();
    EXPECT_EQ(rb->transform().Parent(), nullptr);

    // A late joiner gets the children after their parents.
    {
        Device::Scope s(rig.D(0));
        // Puts a under b although a was spawned first. Sending objects in spawn order would give
        // the late joiner a child whose parent it doesn't have yet.
        a->transform().SetParent(&b->transform());
    }
    rig.Step(2);
    rig.AddDevice("late");
    ASSERT_TRUE(rig.M(2).StartClient());
    rig.Settle();
    NetworkObject* la = rig.M(2).FindSpawnedObject(a->NetworkObjectId());
    ASSERT_NE(la, nullptr);
    ASSERT_NE(la->transform().Parent(), nullptr);
    EXPECT_EQ(la->transform().Parent()->gameObject().GetComponent<NetworkObject>()->NetworkObjectId(),
              b->NetworkObjectId());
    // Two pots placed in the scene plus the spawned a and b. A higher count would mean that scene
    // pots were created twice.
    EXPECT_EQ(rig.D(2).FindObjectsOfType<TestPot>().size(), 4u);
}

TEST(SceneSync, HostLoadsASceneForEveryone) {
    NetRig rig;
    rig.AddDevice("host");
    rig.AddDevice("visitor");
    rig.StartAll();
    NetworkObject* pot = rig.SpawnPot(5);
    rig.Step(4);
    ASSERT_NE(rig.M(1).FindSpawnedObject(pot->NetworkObjectId()), nullptr);
    // Only the host may choose the scene. On the visitor the call returns false.
    EXPECT_FALSE(rig.M(1).SceneManager().LoadScene("Island"));
    ASSERT_TRUE(rig.M(0).SceneManager().LoadScene("Island"));
    rig.Settle();
    EXPECT_EQ(rig.D(1).ActiveScene(), "Island");
    auto pots = rig.D(1).FindObjectsOfType<TestPot>();
    ASSERT_EQ(pots.size(), 2u);
    EXPECT_EQ(pots[0]->FruitID.Value(), 40);
    EXPECT_TRUE(pots[0]->IsSpawned());
    // Just the two scene pots are left: the one spawned before the load is gone from the visitor
    // too.
    EXPECT_EQ(rig.M(1).SpawnedObjects().size(), 2u);
    // The old pot's removal and the new scene's state must arrive in an order that leaves no
    // message pointing at an object the visitor doesn't know, as that would be logged as dropped.
    EXPECT_FALSE(rig.D(1).GetLog().Contains("dropped"));
    EXPECT_TRUE(rig.M(1).IsListening());
}

} // namespace bramble::nettest
