/*
 * Plays a host and its visitors in one process and checks that world items, and what each one
 * carries, agree on every device while they are picked up, dropped and deleted. A typical test
 * spawns an item on the host, steps the network until the spawn has arrived, acts through Click or
 * the player's hand, steps again, and then compares carried models and loose items device by
 * device. The devices share one order: the host is at 0 and visitor i at i + 1, for network
 * managers and players alike. Checks made before the next StepAll see what a device did on its
 * own, and later ones see what the host's answer made of it.
 */
#include "engine/physics/CharacterController.h"
#include "farming/BoxxedStructureScript.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/HeldItemFollow.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "farming/PlantScript.h"
#include "farming/SeedPacketScript.h"
#include "prompts/ItemProximityDetector.h"
#include "support/GameScenario.h"
#include <algorithm>

namespace bramble {
namespace {

class ItemsOnline : public ::testing::Test {
protected:
    // Must run before Host() or Visitor() is used, since it fills devices_. The frames between the
    // steps give each stage time to reach the visitors before the next begins.
    void Start(int visitors) {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        devices_ = net_->AddHostAndVisitors(visitors);
        net_->StepAll(3);
        net_->StartGame();
        net_->StepAll(3);
        // One player for each visitor and one for the host.
        ASSERT_EQ(net_->SpawnPlayers(), visitors + 1);
        net_->StepAll(10);
        for (auto* d : devices_)
            ASSERT_NE(d->Player(), nullptr);
        // The end of loading sends each player to the spawn point; then the visitors walk over to
        // where the items lie, within the host's reach.
        auto loaded = [](test::GameDevice* d) { return d->Game() && d->Game()->GameDoneLoading; };
        // Waits at most 600 frames and stops early once every device has loaded. Game() is tested
        // first because a device may have no game yet.
        for (int i = 0; i < 600 && !std::all_of(devices_.begin(), devices_.end(), loaded); ++i)
            net_->StepAll();
        net_->StepAll(40);
        // Player 0 is the host's, so visitor i is player i + 1. The visitors stand side by side: x
        // is 2.0 for the first and 2.0 - 1.2 = 0.8 for the second.
        for (int i = 0; i < visitors; ++i)
            ASSERT_TRUE(net_->PutPlayer(size_t(i + 1), {2.0f - 1.2f * float(i), 1, 4.5f}));
    }
    test::GameDevice& Host() { return *devices_[0]; }
    test::GameDevice& Visitor(size_t i = 0) { return *devices_[i + 1]; }
    // The position in devices_ is also the number of the device's network manager. A device that
    // is not in the list gives 0, the same as the host.
    size_t Index(test::GameDevice& d) {
        for (size_t i = 0; i < devices_.size(); ++i)
            if (devices_[i] == &d) return i;
        return 0;
    }
    // Looks an object up by its network id on one device. The result is null both when nothing
    // with that id is spawned there and when the object has no T; the tests use the null
    // ItemScript as the sign that a world item is gone.
    template <class T> T* On(test::GameDevice& d, uint64_t netId) {
        NetworkObject* o = net_->Manager(Index(d)).FindSpawnedObject(netId);
        return o ? o->gameObject().GetComponent<T>() : nullptr;
    }
    // The host puts a world item into the world for everyone.
    uint64_t SpawnWorldItem(int id, Vector3 at, bool gold = false, int seed = 0) {
        return Host().With([&] {
            GameObject* g = Host()->Instantiate(ItemsHandler::Instance()->ItemPrefabs[size_t(id)], at,
                                                Quaternion::Identity());
            // Gold and seed are set before Spawn, so the item is never on the network without
            // them. The id is read only after Spawn.
            if (gold) g->GetComponent<GoldenFruitHandler>()->SetGold(true);
            // Items other than seed packets ignore the seed argument.
            if (auto* s = g->GetComponent<SeedPacketScript>()) s->seedfruitID.Set(seed);
            auto* identity = g->GetComponent<NetworkObject>();
            identity->Spawn();
            return identity->NetworkObjectId();
        });
    }
    // Clicks the device's own copy of the item, so the spawn must have reached that device first:
    // step the network between SpawnWorldItem and a visitor's Click. It returns void because
    // ASSERT_NE returns from the function it stands in.
    void Click(test::GameDevice& d, uint64_t netId) {
        d.With([&] {
            ItemScript* item = On<ItemScript>(d, netId);
            ASSERT_NE(item, nullptr);
            item->ClickItem();
        });
    }
    // The carried models spawned on a device that follow a hand (wild plants grow theirs on the
    // same templates, following nothing).
    std::vector<HeldItemFollow*> Carried(test::GameDevice& d) {
        std::vector<HeldItemFollow*> out;
        for (auto* f : d->FindObjectsOfType<HeldItemFollow>())
            if (f->networkobject && f->networkobject->IsSpawned() && f->intendedposition) out.push_back(f);
        return out;
    }
    // The copy, on device d, of the player owned by the user of device `owner`.
    PlayerHandler* CopyOf(test::GameDevice& d, test::GameDevice& owner) {
        // The user's id comes from that user's own network manager. It is the owner id on every
        // copy of the player, which is what lets a copy be found on another device.
        uint64_t ownerId = net_->Manager(Index(owner)).LocalClientId();
        for (auto* p : d->FindObjectsOfType<PlayerHandler>(true))
            if (p->OwnerClientId() == ownerId) return p;
        return nullptr;
    }

    // Declared before net_ so that it is destroyed after it: the games run on this directory until
    // they are gone.
    test::TempDir dir_;
    std::unique_ptr<test::NetworkGame> net_;
    // Plain pointers to devices that belong to net_, the host first and then the visitors in the
    // order they joined.
    std::vector<test::GameDevice*> devices_;
};

// Two players carry two different items, so each device must show two models, and each hand, as
// that device sees it, must have its own.
TEST_F(ItemsOnline, EachCarriedModelFollowsItsCarriersHandOnEveryDevice) {
    Start(1);
    uint64_t fruit = SpawnWorldItem(5, {4, 0.5f, 6});
    uint64_t packet = SpawnWorldItem(ItemsHandler::kSeedPacket, {-4, 0.5f, 6}, false, 9);
    net_->StepAll(5);
    Click(Visitor(), packet);
    Click(Host(), fruit);
    // No frame has passed since the click, so this is the visitor's own doing, before any answer
    // from the host.
    EXPECT_EQ(Visitor().Player()->Hand()->EquippedItem, ItemsHandler::kSeedPacket)
        << "the hand fills at once";
    EXPECT_EQ(Visitor().Player()->Hand()->cachedSeedID, 9);
    net_->StepAll(10);
    for (test::GameDevice* d : {&Host(), &Visitor()}) {
        EXPECT_EQ(On<ItemScript>(*d, fruit), nullptr) << d->device().Name();
        EXPECT_EQ(On<ItemScript>(*d, packet), nullptr) << d->device().Name();
        auto carried = Carried(*d);
        ASSERT_EQ(carried.size(), 2u) << d->device().Name();
        for (test::GameDevice* carrier : {&Host(), &Visitor()}) {
            PlayerHandler* copy = CopyOf(*d, *carrier);
            ASSERT_NE(copy, nullptr);
            // Two models in all and exactly one match for each of the two hands rule out both a
            // model on the wrong hand and two models on one hand.
            int matches = 0;
            for (HeldItemFollow* f : carried)
                if (f->intendedposition == copy->Hand()->InventorySlotLocation.Get()) {
                    ++matches;
                    EXPECT_NEAR((f->transform().Position() -
                                 copy->Hand()->InventorySlotLocation->transform().Position())
                                    .Magnitude(),
                                0, 1e-3f);
                    // The model belongs to the user who carries it, not to the host that spawned
                    // it.
                    EXPECT_EQ(f->networkobject->OwnerClientId(), copy->OwnerClientId());
                    // Only the visitor's model is a seed packet; the host carries item 5, which
                    // has no seed to compare.
                    if (carrier == &Visitor()) {
                        EXPECT_EQ(f->GetComponent<SeedPacketScript>()->seedfruitID, 9) << d->device().Name();
                    }
                }
            EXPECT_EQ(matches, 1) << d->device().Name();
        }
    }
    // The host moves: the visitor sees the host's fruit stay on the host's hand.
    Host().With([&] { Host().Player()->transform().SetPosition({10, 1, -6}); });
    net_->StepAll(40);
    // The hand and the model are both read on the visitor's device. The check therefore asks
    // whether the model sits on the hand as seen there, and a lag between the devices cannot upset
    // it.
    PlayerHandler* hostCopy = CopyOf(Visitor(), Host());
    for (HeldItemFollow* f : Carried(Visitor())) {
        if (f->intendedposition == hostCopy->Hand()->InventorySlotLocation.Get()) {
            EXPECT_NEAR(
                (f->transform().Position() - hostCopy->Hand()->InventorySlotLocation->transform().Position())
                    .Magnitude(),
                0, 1e-3f);
        }
    }

    // The visitor drops the packet: it lies in the world again for everyone, still of fruit 9.
    Visitor().With([&] { Visitor().Player()->Hand()->DropItem(); });
    // Checked before stepping: the visitor's hand empties at once, as it filled at once.
    EXPECT_EQ(Visitor().Player()->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
    net_->StepAll(10);
    for (test::GameDevice* d : {&Host(), &Visitor()}) {
        // The one model left is the host's fruit.
        EXPECT_EQ(Carried(*d).size(), 1u) << d->device().Name();
        int packets = 0;
        // Carried packets have a SeedPacketScript too. The ItemScript is what marks a packet lying
        // in the world, so only those are counted.
        for (auto* s : d->device().FindObjectsOfType<SeedPacketScript>())
            if (s->GetComponent<ItemScript>()) {
                ++packets;
                EXPECT_EQ(s->seedfruitID, 9);
            }
        EXPECT_EQ(packets, 1) << d->device().Name();
    }
    // The host deletes its fruit: its model goes everywhere.
    Host().With([&] { Host().Player()->Hand()->DeleteItem(); });
    net_->StepAll(5);
    for (test::GameDevice* d : {&Host(), &Visitor()})
        EXPECT_TRUE(Carried(*d).empty()) << d->device().Name();
}

// The flag passes through four holders: the world item, the hand's cache, the carried model and
// the dropped item. At the end the hand must no longer hold it, or the next item could inherit it.
TEST_F(ItemsOnline, AGoldenFruitStaysGoldenThroughHandAndDropAndClearsTheFlagEverywhere) {
    Start(1);
    uint64_t fruit = SpawnWorldItem(7, {4, 0.5f, 6}, true);
    net_->StepAll(6);
    ItemScript* seen = Visitor().With([&] { return On<ItemScript>(Visitor(), fruit); });
    ASSERT_NE(seen, nullptr);
    // The flag and the look are checked apart, since a device could receive the value and still
    // not dress the fruit.
    EXPECT_TRUE(seen->Isgold);
    EXPECT_TRUE(seen->goldfruit->LooksGolden());
    Click(Visitor(), fruit);
    EXPECT_TRUE(Visitor().Player()->Hand()->cachedIsGold);
    net_->StepAll(8);
    for (test::GameDevice* d : {&Host(), &Visitor()}) {
        auto carried = Carried(*d);
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_TRUE(carried[0]->GetComponent<GoldenFruitHandler>()->LooksGolden()) << d->device().Name();
    }
    Visitor().With([&] { Visitor().Player()->Hand()->DropItem(); });
    net_->StepAll(8);
    for (test::GameDevice* d : {&Host(), &Visitor()}) {
        // Read on both devices' copies of the visitor's player, so the cleared flag must have
        // reached the host as well.
        EXPECT_FALSE(CopyOf(*d, Visitor())->Hand()->cachedIsGold) << d->device().Name();
        // Exactly one: the drop must neither lose the golden fruit nor leave a second one.
        int golden = 0;
        for (auto* item : d->device().FindObjectsOfType<ItemScript>())
            if (item->ItemID == 7 && item->Isgold && item->goldfruit->LooksGolden()) ++golden;
        EXPECT_EQ(golden, 1) << d->device().Name();
    }
}

TEST_F(ItemsOnline, TwoVisitorsTakingOneItemAtOnceLeaveOneItemInOneHand) {
    Start(2);
    uint64_t fruit = SpawnWorldItem(9, {4, 0.5f, 6});
    net_->StepAll(6);
    // Both press before either hears that the other took it.
    Click(Visitor(0), fruit);
    // The network has not been stepped since the first click, so the item still exists on this
    // device and Click finds it.
    Click(Visitor(1), fruit);
    // One claim each: the host carries for the first and refuses the second, so no device ever
    // sees a carried model made only to be taken back.
    size_t most = 0;
    // Steps one frame at a time and keeps the highest count seen on any device. A second model
    // that lived for only a frame would make it 2, which a look at the end alone would miss.
    for (int frame = 0; frame < 12; ++frame) {
        net_->StepAll(1);
        for (test::GameDevice* d : devices_)
            most = std::max(most, Carried(*d).size());
    }
    // A result of 0 fails as well, so this also proves that the winner's model appeared.
    EXPECT_EQ(most, 1u);
    int holding = 0;
    for (size_t i = 0; i < 2; ++i)
        if (Visitor(i).Player()->Hand()->EquippedItem == 9) ++holding;
    EXPECT_EQ(holding, 1);
    for (test::GameDevice* d : devices_) {
        EXPECT_EQ(Carried(*d).size(), 1u) << d->device().Name();
        EXPECT_EQ(On<ItemScript>(*d, fruit), nullptr);
    }
    // The two log lines tell the two ways of losing apart: refused before a model was made, or
    // undone after one was.
    EXPECT_TRUE(Host()->GetLog().Contains("after it was gone; the pickup is refused"));
    EXPECT_FALSE(Host()->GetLog().Contains("its pickup is undone")) << "no model was made for the loser";
    // The one who lost has an empty hand and no buttons.
    for (size_t i = 0; i < 2; ++i)
        if (Visitor(i).Player()->Hand()->EquippedItem != 9) {
            EXPECT_EQ(Visitor(i).Player()->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
            // Both visitors filled their hands at the click, so the loser's hand and drop button
            // had to be taken back.
            EXPECT_FALSE(Visitor(i).Player()->Hand()->ExitDropButton->ActiveSelf());
        }
}

// Peers of the earlier build take a world item in two calls, the carried model first; the host
// still answers them as it did.
TEST_F(ItemsOnline, TheTwoCallPickupOfOlderPeersIsStillAnswered) {
    Start(2);
    uint64_t fruit = SpawnWorldItem(9, {4, 0.5f, 6});
    net_->StepAll(6);
    for (size_t i = 0; i < 2; ++i)
        Visitor(i).With([&] {
            // Calls the host directly instead of clicking, because a click now sends a single
            // claim.
            PlayerHand* hand = Visitor(i).Player()->Hand();
            hand->spawnHeldItemServerRpc(int32_t(9), int32_t(0), false, int32_t(0), std::nullopt);
            // The model is asked for before the claim, so the host has already made the second
            // visitor's model when it finds the fruit gone. It must then remove that model, which
            // leaves one.
            hand->claimWorldItemServerRpc(fruit);
        });
    net_->StepAll(12);
    EXPECT_TRUE(Host()->GetLog().Contains("after it was gone; its pickup is undone"));
    for (test::GameDevice* d : devices_) {
        EXPECT_EQ(Carried(*d).size(), 1u) << d->device().Name();
        EXPECT_EQ(On<ItemScript>(*d, fruit), nullptr) << d->device().Name();
    }
}

// The visitor clicks first, but its claim reaches the host only when the network is stepped. The
// host's own click takes the fruit at once, so the claim arrives too late and the visitor's filled
// hand is emptied again.
TEST_F(ItemsOnline, TheHostTakingFirstWinsOverAVisitorInTheSameFrame) {
    Start(1);
    uint64_t fruit = SpawnWorldItem(9, {4, 0.5f, 6});
    net_->StepAll(6);
    Click(Visitor(), fruit);
    Click(Host(), fruit);
    net_->StepAll(12);
    EXPECT_EQ(Host().Player()->Hand()->EquippedItem, 9);
    EXPECT_EQ(Visitor().Player()->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
    for (test::GameDevice* d : devices_)
        EXPECT_EQ(Carried(*d).size(), 1u) << d->device().Name();
}

TEST_F(ItemsOnline, ARemoteBodyShowsNoPromptAndAVisitorNeverSeesTheOpenButton) {
    Start(1);
    uint64_t fruit = SpawnWorldItem(6, {4, 0.5f, 6});
    net_->StepAll(6);
    Host().With([&] {
        auto* detector = On<ItemScript>(Host(), fruit)->GetComponentInChildren<ItemProximityDetector>();
        Collider* remote = CopyOf(Host(), Visitor())->GetComponent<CharacterController>();
        // The trigger is called directly, so nobody has to walk. The remote body goes first: after
        // the device's own body the panel would already be there and the first check would prove
        // nothing.
        detector->OnTriggerEnter(*remote);
        EXPECT_FALSE(detector->instantiatedPanel) << "another user's body";
        detector->OnTriggerEnter(*Host().Player()->GetComponent<CharacterController>());
        EXPECT_TRUE(detector->instantiatedPanel) << "this device's own body";
    });
    Visitor().With([&] {
        PlayerHandler* p = Visitor().Player();
        // Puts the player in the build zone beforehand, so being outside it cannot be what hides
        // the button.
        p->inBuildZone = true;
        p->Hand()->PickUpItem(ItemsHandler::kBoxedStructure, 2, std::nullopt, false);
        EXPECT_FALSE(p->Hand()->OpenButton->ActiveSelf());
        // The second way to the button: entering the zone with the box already in hand, rather
        // than picking the box up inside it.
        p->EnterBuildZone();
        EXPECT_FALSE(p->Hand()->OpenButton->ActiveSelf());
    });
}

TEST_F(ItemsOnline, TheHostDropsWhatItPutInTheHandNotWhatTheRequestNames) {
    Start(1);
    uint64_t fruit = SpawnWorldItem(5, {4, 0.5f, 6});
    net_->StepAll(6);
    Click(Visitor(), fruit);
    net_->StepAll(8);
    // A request that claims a golden relic for a plain fruit.
    Visitor().With([&] {
        // Sent past the hand's own DropItem, which would name the item really held.
        Visitor().Player()->Hand()->requestDropServerRpc(int32_t(25), true, int32_t(0), int32_t(0),
                                                         std::nullopt);
    });
    net_->StepAll(8);
    int fives = 0, relics = 0;
    for (auto* item : Host()->FindObjectsOfType<ItemScript>()) {
        // Only a plain fruit counts, so a drop that took the golden flag from the request would
        // leave fives at 0.
        if (item->ItemID == 5 && !item->Isgold) ++fives;
        if (item->ItemID == 25) ++relics;
    }
    EXPECT_EQ(fives, 1);
    EXPECT_EQ(relics, 0);
    EXPECT_TRUE(Host()->GetLog().Contains("drop request names item 25 but the player carries item 5"));
    // A second request with nothing carried makes nothing.
    Visitor().With([&] {
        // The first request already put the fruit down, so the host has nothing on record for this
        // player, even though item 5 is now named correctly.
        Visitor().Player()->Hand()->requestDropServerRpc(int32_t(5), false, int32_t(0), int32_t(0),
                                                         std::nullopt);
    });
    net_->StepAll(8);
    int after = 0;
    for (auto* item : Host()->FindObjectsOfType<ItemScript>())
        if (item->ItemID == 5) ++after;
    // The fruit from the first drop is still the only one.
    EXPECT_EQ(after, 1);
}

TEST_F(ItemsOnline, PaintVialsAndBoxedStructuresKeepWhatTheyCarryThroughAVisitorsHand) {
    Start(1);
    // Built by hand because SpawnWorldItem has no argument for paint. As there, the paint is set
    // before Spawn.
    uint64_t vial = Host().With([&] {
        GameObject* g = Host()->Instantiate(ItemsHandler::Instance()->ItemPrefabs[ItemsHandler::kPaintVial],
                                            Vector3{4, 0.5f, 6}, Quaternion::Identity());
        g->GetComponent<PaintVialScript>()->SetPaint("PaintLime");
        g->GetComponent<NetworkObject>()->Spawn();
        return g->GetComponent<NetworkObject>()->NetworkObjectId();
    });
    net_->StepAll(6);
    Click(Visitor(), vial);
    // An assertion, because the next line reads through the colour.
    ASSERT_TRUE(Visitor().Player()->Hand()->CachedPaintColor);
    EXPECT_EQ(Visitor().Player()->Hand()->CachedPaintColor->name, "PaintLime");
    net_->StepAll(8);
    for (test::GameDevice* d : devices_) {
        auto carried = Carried(*d);
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(carried[0]->GetComponent<PaintVialScript>()->colormaterialname.Value().ToString(),
                  "PaintLime");
        // The line above checks the name that was sent; this one checks the material the device
        // made of it.
        EXPECT_EQ(carried[0]->GetComponent<PaintVialScript>()->Paint->GetMaterial()->name, "PaintLime")
            << d->device().Name();
    }
    Visitor().With([&] { Visitor().Player()->Hand()->DropItem(); });
    net_->StepAll(8);
    Visitor().With([&] {
        // Puts a boxed structure with id 4 straight into the hand, with no world item to click.
        Visitor().Player()->Hand()->PickUpItem(ItemsHandler::kBoxedStructure, 4, std::nullopt, false);
    });
    net_->StepAll(8);
    for (test::GameDevice* d : devices_) {
        int vials = 0;
        for (auto* v : d->device().FindObjectsOfType<PaintVialScript>())
            if (v->GetComponent<ItemScript>() &&
                v->colormaterialname.Value() == std::string_view("PaintLime"))
                ++vials;
        // The dropped vial lies in the world while the box is carried. The single carried model
        // below shows that the vial's model did not stay behind.
        EXPECT_EQ(vials, 1) << d->device().Name();
        auto carried = Carried(*d);
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(carried[0]->GetComponent<BoxxedStructureScript>()->StructureID, 4) << d->device().Name();
    }
    Visitor().With([&] { Visitor().Player()->Hand()->DropItem(); });
    net_->StepAll(8);
    int boxes = 0;
    for (auto* b : Visitor()->FindObjectsOfType<BoxxedStructureScript>())
        if (b->GetComponent<ItemScript>() && b->StructureID == 4) ++boxes;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Visitor().Player()->Hand()->cachedStructureID, 4) << "kept after the item leaves the hand";
}

TEST_F(ItemsOnline, WildPlantsGrowOnTheHostOnly) {
    Start(1);
    // The host must have plants, or the visitor's empty result would mean nothing.
    EXPECT_FALSE(Host()->FindObjectsOfType<PlantScript>().empty());
    EXPECT_TRUE(Visitor()->FindObjectsOfType<PlantScript>().empty()) << "a visitor's plants do nothing";
}

// Does not use Start, which has every visitor in the game before any item exists. Here the visitor
// must learn of the golden fruit, the carried model and the hand it follows from the state at
// joining.
TEST_F(ItemsOnline, AVisitorJoiningLateSeesTheGoldenLookAndTheHostsCarriedModelOnItsHand) {
    net_ = std::make_unique<test::NetworkGame>(dir_.Path());
    devices_.push_back(&net_->AddHost());
    net_->StepAll(3);
    net_->StartGame();
    net_->StepAll(3);
    ASSERT_EQ(net_->SpawnPlayers(), 1);
    net_->StepAll(5);
    uint64_t fruit = SpawnWorldItem(13, {4, 0.5f, 6}, true);
    Host().With([&] { Host().Player()->Hand()->PickUpItem(12, 0, std::nullopt, true); });
    net_->StepAll(5);
    // Zero stands for no model found and is ruled out below before the id is used.
    uint64_t carried = 0;
    for (HeldItemFollow* f : Carried(Host()))
        carried = f->networkobject->NetworkObjectId();
    // Joins second and so takes place 1, where Visitor() and Index() look for it.
    devices_.push_back(&net_->AddVisitor("late"));
    for (int i = 0; i < 30; ++i)
        net_->StepAll();
    ItemScript* seen = On<ItemScript>(Visitor(), fruit);
    ASSERT_NE(seen, nullptr) << "the late visitor has the host's fruit";
    ASSERT_NE(carried, 0u);
    HeldItemFollow* follow = On<HeldItemFollow>(Visitor(), carried);
    ASSERT_NE(follow, nullptr);
    PlayerHandler* hostCopy = CopyOf(Visitor(), Host());
    ASSERT_NE(hostCopy, nullptr);
    // Comparing the followed slot itself, not positions, proves the link to the hand was made on
    // this device.
    EXPECT_EQ(follow->intendedposition, hostCopy->Hand()->InventorySlotLocation.Get())
        << "the host's carried fruit follows the host's hand on a device that joined later";
    EXPECT_TRUE(follow->GetComponent<GoldenFruitHandler>()->LooksGolden());
    EXPECT_TRUE(seen->goldfruit->IsGold);
    EXPECT_TRUE(seen->goldfruit->LooksGolden());
    EXPECT_TRUE(seen->Isgold);
}

} // namespace
} // namespace bramble
