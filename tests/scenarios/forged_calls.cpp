// Forged server calls from a visitor, sent through the network layer as a modified client would:
// the host checks each against its own world, changes nothing and saves the same plot.
#include "engine/net/NetworkTransform.h"
#include "farming/HeldItemFollow.h"
#include "farming/ItemScript.h"
#include "farming/ItemStorageSlot.h"
#include "farming/ItemsHandler.h"
#include "farming/PlantPotScript.h"
#include "support/GameScenario.h"
#include <fstream>
#include <functional>
#include <sstream>

namespace bramble {
namespace {

using namespace std::chrono;

// The visitor stands here, beside the near crate and pot; the far ones and the far fruit lie out
// of its reach.
constexpr Vector3 kVisitorAt{10, 1, -6};

// Declared ahead because the two types need each other: the steps in a Forgery take the fixture by
// reference, and the fixture names Forgery as its parameter type.
class ForgedCalls;

// One row of the table below. The test runs prepare, takes down the host's world and save, runs
// forge, then compares both and looks for hostLog and visitorHandAfter.
struct Forgery {
    // Becomes the last part of the GoogleTest name, so it must be unique in the table and made of
    // letters and digits only.
    const char* name;
    // Honest play before the world is taken down as it stands (may be empty).
    std::function<void(ForgedCalls&)> prepare;
    // The forged calls, sent from the visitor's device.
    std::function<void(ForgedCalls&)> forge;
    // What the host's log says about the refusal.
    const char* hostLog;
    // What the visitor's hand shows afterwards: the host's answer.
    int visitorHandAfter;
};

// GoogleTest finds this by argument lookup, so it has to stay in Forgery's namespace. Without it a
// failing row would be printed as raw bytes.
void PrintTo(const Forgery& f, std::ostream* out) {
    *out << f.name;
}

// Two devices in one process, a host and a visitor, with the same small world laid out for each
// test. The helpers are public because the lambdas in the table are not members of the class and
// reach everything through a reference to it.
class ForgedCalls : public ::testing::TestWithParam<Forgery> {
public:
    // The numbers follow the order in which SetUp adds the devices: the host first as 0, the
    // visitor second as 1.
    test::GameDevice& Host() { return net_->Device(0); }
    test::GameDevice& Visitor() { return net_->Device(1); }
    NetworkManager& HostNet() { return net_->Manager(0); }

    // Network ids and not pointers, since each device holds its own copy of an object and the id
    // finds either one. They are 0 until SetUp has placed the objects.
    uint64_t nearPot = 0, farPot = 0, nearCrate = 0, farCrate = 0, farFruit = 0;

    // The visitor's copy of an object of the host's world, by network id.
    template <class T> T* There(uint64_t id) {
        // Null when the visitor has no such object spawned, or when neither the object nor its
        // children carry a T.
        NetworkObject* o = net_->Manager(1).FindSpawnedObject(id);
        return o ? o->gameObject().GetComponentInChildren<T>() : nullptr;
    }
    PlayerHand* VisitorHand() { return Visitor().Player()->Hand(); }
    // The visitor's copy of the host's own player.
    PlayerHand* HostHandThere() {
        // The owner tells the two players apart. A call made through this hand goes out from the
        // visitor's device but names the host's hand as its target.
        for (auto* p : Visitor()->FindObjectsOfType<PlayerHandler>(true))
            if (p->OwnerClientId() == HostNet().LocalClientId()) return p->Hand();
        return nullptr;
    }
    uint64_t IdOf(const Ref<GameObject>& g) {
        // 0 stands for both a missing object and one without a network identity.
        auto* identity = g ? g->GetComponent<NetworkObject>() : nullptr;
        return identity ? identity->NetworkObjectId() : 0;
    }
    uint64_t HostPlayerId() const { return hostPlayer_; }
    // Honest play: the visitor takes an item into its hand (a purchase), the host carries it.
    void VisitorCarries(int item, int second = 0) {
        // For a seed packet, second says which fruit it grows: kSeed with 1 is a packet that makes
        // a pot's FruitID 1. The steps afterwards give the host time to take the pickup in before
        // the next call relies on it.
        Visitor().With([&] { VisitorHand()->PickUpItem(item, second, std::nullopt, false); });
        net_->StepAll(8);
    }
    void Send(const std::function<void()>& call) {
        // The whole lambda runs before any stepping, so two calls made in it leave back to back,
        // with no pause for the host's answer to the first. An empty lambda just lets the network
        // run.
        Visitor().With(call);
        net_->StepAll(10);
    }

    void SetUp() override {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        net_->AddHost();
        net_->AddVisitor("visitor");
        // A fixed clock keeps anything that reads the host's time from making the two saves of one
        // test differ.
        Host()->GetClock().SetFixed(sys_days{year{2026} / 6 / 1} + hours{9});
        net_->StepAll(3);
        net_->StartGame();
        net_->StepAll(3);
        ASSERT_EQ(net_->SpawnPlayers(), 2);
        // The end of loading sends each player to the spawn point, empty-handed: play after it.
        auto loaded = [](test::GameDevice& d) { return d.Game() && d.Game()->GameDoneLoading; };
        // Stops as soon as both devices have loaded and gives up after 600 steps; the assert below
        // tells the two endings apart.
        for (int i = 0; i < 600 && !(loaded(Host()) && loaded(Visitor())); ++i)
            net_->StepAll(1);
        ASSERT_TRUE(loaded(Host()) && loaded(Visitor()));
        net_->StepAll(40);
        hostPlayer_ = IdOf(Ref<GameObject>(&Host().Player()->gameObject()));
        // Measured on the ground from kVisitorAt, the near pot is 2 units away and the near crate
        // about 2.2, while the far pot is about 18.4, the far crate 16.1 and the far fruit 15.2.
        nearPot = Place("LargePlantPot", {12, 0, -6});
        farPot = Place("LargePlantPot", {24, 0, 6});
        nearCrate = Place("StorageCrate", {11, 0, -8});
        farCrate = Place("StorageCrate", {26, 0, -4});
        farFruit = PlaceItem(5, {4, 0.5f, 8});
        ASSERT_TRUE(net_->PutPlayer(1, kVisitorAt));
        // The host holds a fruit of its own and the far crate holds three golden fruit.
        Host().With([&] { Host().Player()->Hand()->PickUpItem(3, 0, std::nullopt, false); });
        // Three single stores of item 0 in gold bring the count to 3, the number the test later
        // reads back from the visitor's copy.
        Host().With([&] {
            auto* slot = HostSlot(farCrate);
            for (int i = 0; i < 3; ++i)
                slot->StoreItemSinglePlayer(ItemAttributes{0, 0, 0, true, std::nullopt});
        });
        // A long settle, so that the placed objects and the filled slot have reached the visitor
        // before a test starts.
        net_->StepAll(120);
    }

    // The host's own slot, not the visitor's copy. The id must belong to a spawned object with a
    // slot, as nothing here checks for null.
    ItemStorageSlot* HostSlot(uint64_t id) {
        return HostNet().FindSpawnedObject(id)->gameObject().GetComponentInChildren<ItemStorageSlot>();
    }

    // The host's world as it matters to a player: every spawned object and what its parts hold.
    std::string World() {
        return Host().With([&] {
            std::ostringstream out;
            // One line per spawned object, so a despawn removes a line and a spawn adds one.
            // Positions are left out: an object that merely shifts does not count as a change.
            for (const auto& [id, o] : HostNet().SpawnedObjects()) {
                GameObject& g = o->gameObject();
                out << id << ' ' << g.TemplateName() << " owner " << o->OwnerClientId();
                if (auto* t = g.GetComponent<NetworkTransform>()) out << " transform " << t->Enabled();
                // What an object follows is part of the text because attaching it to a slot
                // changes neither the list of objects nor their owners.
                if (auto* f = g.GetComponent<HeldItemFollow>())
                    out << " follows " << (f->intendedposition ? f->intendedposition->Name() : "-");
                // The far crate reads "slot 3/0/1" after SetUp: three stored, item 0, golden.
                if (auto* s = g.GetComponentInChildren<ItemStorageSlot>())
                    out << " slot " << s->QuantityStored.Value() << '/' << s->ItemID.Value() << '/'
                        << s->Isstoringgold.Value();
                if (auto* p = g.GetComponent<PlantPotScript>())
                    out << " pot " << p->GrowingStage.Value() << '/' << p->FruitID.Value();
                if (auto* h = g.GetComponent<PlayerHand>()) {
                    // Takes the host's own record of what each hand carries, not what the
                    // visitor's screen shows. The host's player reads "hand 3/0/0" after SetUp.
                    ItemAttributes held = h->CarriedOnHost();
                    out << " hand " << held.itemID << '/' << held.seedID << '/' << held.isGold;
                }
                out << '\n';
            }
            return out.str();
        });
    }
    std::string Save() {
        // Saves first and then reads the file back, so the text describes the world at this moment
        // and not at some earlier save. A file that cannot be opened gives an empty string.
        Host().With([&] { Host().Plot()->SavePlotData(false); });
        std::ifstream in(Host().SaveFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

protected:
    uint64_t Place(const char* tmpl, Vector3 at) {
        return Host().With([&] {
            GameObject* g = Host()->Instantiate(tmpl, at, Quaternion::Identity());
            auto* identity = g->GetComponent<NetworkObject>();
            identity->Spawn();
            return identity->NetworkObjectId();
        });
    }
    uint64_t PlaceItem(int item, Vector3 at) {
        return Host().With([&] {
            // The item number is used directly as the index into the prefab list, so it must be
            // one the list holds.
            GameObject* g = Host()->Instantiate(ItemsHandler::Instance()->ItemPrefabs[size_t(item)], at,
                                                Quaternion::Identity());
            auto* identity = g->GetComponent<NetworkObject>();
            identity->Spawn();
            return identity->NetworkObjectId();
        });
    }

    test::TempDir dir_;
    // Declared after the folder and so destroyed before it: the devices are gone by the time the
    // folder goes.
    std::unique_ptr<test::NetworkGame> net_;
    uint64_t hostPlayer_ = 0;
};

constexpr int kEmpty = PlayerHand::kEmptyHand;
constexpr int kSeed = ItemsHandler::kSeedPacket;

// A nullptr prepare makes an empty std::function, which the test skips. hostLog is only searched
// for within the log, so a fragment of the message is enough.
const Forgery kForgeries[] = {
    {"SetHeldObjectOnAPotThenDelete", nullptr,
     [](ForgedCalls& t) {
         // The delete acts on whatever the hand is holding. Had the first call been accepted, the
         // pot would go with it and its line would vanish from World().
         t.Send([&] {
             t.VisitorHand()->setHeldObjectServerRpc(t.nearPot);
             t.VisitorHand()->destroyHeldItemServerRpc();
         });
     },
     "SetHeldObjectServerRpc from client 1 refused", kEmpty},
    {"SetHeldObjectOnACrateThenDrop", nullptr,
     [](ForgedCalls& t) {
         // The hand is empty, so the drop must not bring a fruit 3 into the world either; that
         // would show as an extra line in World().
         t.Send([&] {
             t.VisitorHand()->setHeldObjectServerRpc(t.nearCrate);
             t.VisitorHand()->requestDropServerRpc(int32_t(3), false, int32_t(0), int32_t(0), std::nullopt);
         });
     },
     "SetHeldObjectServerRpc from client 1 refused", kEmpty},
    {"SetHeldObjectOnTheHostsPlayerWhileCarrying", [](ForgedCalls& t) { t.VisitorCarries(4); },
     [](ForgedCalls& t) { t.Send([&] { t.VisitorHand()->setHeldObjectServerRpc(t.HostPlayerId()); }); },
     "SetHeldObjectServerRpc from client 1 refused", 4},
    {"DeleteFromTheHostsHand", nullptr,
     [](ForgedCalls& t) { t.Send([&] { t.HostHandThere()->destroyHeldItemServerRpc(); }); },
     "DestroyHeldItemServerRpc from client 1 refused", kEmpty},
    {"DropFromTheHostsHand", nullptr,
     [](ForgedCalls& t) {
         // Fruit 3 is what the host really carries after SetUp, so the call fits that hand in
         // everything but its sender.
         t.Send([&] {
             t.HostHandThere()->requestDropServerRpc(int32_t(3), false, int32_t(0), int32_t(0), std::nullopt);
         });
     },
     "RequestDropServerRpc from client 1 refused", kEmpty},
    {"ClaimAPotAsAWorldItem", nullptr,
     [](ForgedCalls& t) { t.Send([&] { t.VisitorHand()->claimWorldItemServerRpc(t.nearPot); }); },
     "after it was gone; its pickup is undone", kEmpty},
    {"ClaimAFruitOutOfReach", nullptr,
     [](ForgedCalls& t) { t.Send([&] { t.VisitorHand()->claimWorldItemServerRpc(t.farFruit); }); },
     "ClaimWorldItemServerRpc from client 1 refused", kEmpty},
    {"ClaimAndCarryAFruitOutOfReach", nullptr,
     [](ForgedCalls& t) {
         // The forged client fills its hand first, as the honest one does.
         t.Visitor().With([&] {
             // Item 5 matches the far fruit, and the visitor's hand is filled before the host has
             // answered. The expected empty hand therefore shows that the refusal travelled back
             // and undid the pickup.
             t.VisitorHand()->ClaimWorldItem(t.farFruit, ItemAttributes{5, 0, 0, false, std::nullopt});
         });
         t.Send([] {});
     },
     "ClaimAndCarryServerRpc from client 1 refused", kEmpty},
    {"ClaimAndCarryForTheHostsHand", nullptr,
     [](ForgedCalls& t) { t.Send([&] { t.HostHandThere()->claimAndCarryServerRpc(t.farFruit); }); },
     "ClaimAndCarryServerRpc from client 1 refused", kEmpty},
    {"DespawnAFruitOutOfReach", nullptr,
     [](ForgedCalls& t) { t.Send([&] { t.There<ItemScript>(t.farFruit)->requestDespawnServerRpc(); }); },
     "RequestDespawnServerRpc from client 1 refused", kEmpty},
    {"AttachTheHostsPlayerToASlot", nullptr,
     [](ForgedCalls& t) {
         // The crate is the near one, so distance is not what rules this out; the object to be
         // attached is. The next row does the same with a pot.
         t.Send([&] { t.There<ItemStorageSlot>(t.nearCrate)->startFollowingServerRpc(t.HostPlayerId()); });
     },
     "StartFollowingProcessServerRpc from client 1 refused", kEmpty},
    {"AttachAPotToASlot", nullptr,
     [](ForgedCalls& t) {
         t.Send([&] { t.There<ItemStorageSlot>(t.nearCrate)->startFollowingServerRpc(t.farPot); });
     },
     "StartFollowingProcessServerRpc from client 1 refused", kEmpty},
    {"PlantWithoutASeedPacket", nullptr,
     [](ForgedCalls& t) { t.Send([&] { t.There<PlantPotScript>(t.nearPot)->plantSeedServerRpc(2); }); },
     "PlantSeedServerRpc from client 1 refused: the sender carries no seed packet", kEmpty},
    {"PlantWithAFruitInHand", [](ForgedCalls& t) { t.VisitorCarries(2); },
     [](ForgedCalls& t) { t.Send([&] { t.There<PlantPotScript>(t.nearPot)->plantSeedServerRpc(2); }); },
     "PlantSeedServerRpc from client 1 refused: the sender carries no seed packet", 2},
    {"PlantInAPotOutOfReach", [](ForgedCalls& t) { t.VisitorCarries(kSeed, 1); },
     [](ForgedCalls& t) { t.Send([&] { t.There<PlantPotScript>(t.farPot)->plantSeedServerRpc(1); }); },
     "PlantSeedServerRpc from client 1 refused", kSeed},
    {"StoreWithAnEmptyHand", nullptr,
     [](ForgedCalls& t) {
         t.Send([&] {
             t.There<ItemStorageSlot>(t.nearCrate)
                 ->storeItemServerRpc(int32_t(0), true, int32_t(0), int32_t(0), std::nullopt);
         });
     },
     "who carries nothing; refused", kEmpty},
    {"StoreInACrateOutOfReach", [](ForgedCalls& t) { t.VisitorCarries(0); },
     [](ForgedCalls& t) {
         // Names the golden item the far crate already holds. If it were stored, the slot would go
         // from 3 to 4.
         t.Send([&] {
             t.There<ItemStorageSlot>(t.farCrate)
                 ->storeItemServerRpc(int32_t(0), true, int32_t(0), int32_t(0), std::nullopt);
         });
     },
     "StoreItemServerRpc from client 1 refused", 0},
    {"SpawnIntoTheHostsHand", nullptr,
     [](ForgedCalls& t) {
         // The host holds fruit 3, so a spawn that got through would turn its hand line into item
         // 7.
         t.Send([&] {
             t.HostHandThere()->spawnHeldItemServerRpc(int32_t(7), int32_t(0), true, int32_t(0), std::nullopt);
         });
     },
     "SpawnHeldItemServerRpc from client 1 refused", kEmpty},
    {"SpawnAnUnknownItem", nullptr,
     [](ForgedCalls& t) {
         t.Send([&] {
             t.VisitorHand()->spawnHeldItemServerRpc(int32_t(ItemsHandler::kNoItem + 5), int32_t(0), false,
                                                     int32_t(0), std::nullopt);
         });
     },
     "SpawnHeldItemServerRpc", kEmpty},
    {"SpawnASeedPacketOfNoFruit", nullptr,
     [](ForgedCalls& t) {
         // Goes through the ordinary pickup, so the visitor's hand shows the packet first. Seed -3
         // names no fruit, and the host's answer has to empty the hand again.
         t.Visitor().With([&] { t.VisitorHand()->PickUpItem(kSeed, -3, std::nullopt, false); });
         t.Send([] {});
     },
     "a carried seed packet", kEmpty},
};

TEST_P(ForgedCalls, ChangeNothingOnTheHostNorInItsNextSave) {
    const Forgery& f = GetParam();
    if (f.prepare) f.prepare(*this);
    // Lets the honest play finish first; a change still on its way would otherwise appear between
    // the two pictures and be blamed on the forged call.
    net_->StepAll(30);
    std::string worldBefore = World(), saveBefore = Save();
    // Also guards the comparison below: two empty saves would be equal and prove nothing.
    ASSERT_NE(saveBefore.find("StorageCrate"), std::string::npos) << "the crates are part of the plot";
    f.forge(*this);
    net_->StepAll(30);
    // Compared as whole text, so a failure prints both worlds and shows which object's line
    // differs.
    EXPECT_EQ(World(), worldBefore);
    EXPECT_EQ(Save(), saveBefore);
    EXPECT_TRUE(Host()->GetLog().Contains(f.hostLog)) << f.hostLog;
    // The visitor sees the host's truth: every object it had is still there, its hand as the host
    // left it.
    for (uint64_t id : {nearPot, farPot, nearCrate, farCrate, farFruit, HostPlayerId()})
        ASSERT_NE(net_->Manager(1).FindSpawnedObject(id), nullptr) << id;
    // Checked before VisitorHand(), which goes through the player without a null check.
    ASSERT_NE(Visitor().Player(), nullptr);
    EXPECT_EQ(VisitorHand()->EquippedItem, f.visitorHandAfter);
    // Read from the visitor's copies, unlike World(), to show that both sides still agree: the
    // near pot unplanted, the far crate at its three fruit.
    EXPECT_EQ(There<PlantPotScript>(nearPot)->GrowingStage, 0);
    EXPECT_EQ(There<ItemStorageSlot>(farCrate)->QuantityStored, 3);
}

INSTANTIATE_TEST_SUITE_P(Host, ForgedCalls, ::testing::ValuesIn(kForgeries),
                         [](const auto& info) { return std::string(info.param.name); });

// Borrows the fixture's world and helpers for plain TEST_F tests. These run without a Forgery, so
// neither they nor SetUp may call GetParam().
class HonestCalls : public ForgedCalls {};

// The same calls from an honest visitor at the same places still do what they always did.
TEST_F(HonestCalls, WithinReachStillWork) {
    // After a refused forgery the hand's own model is still the one a delete removes.
    VisitorCarries(4);
    // Both calls leave together, as in the table's first row, but here the hand holds item 4. The
    // delete must take that model and leave the host's player, with its fruit 3, alone.
    Send([&] {
        VisitorHand()->setHeldObjectServerRpc(HostPlayerId());
        VisitorHand()->DeleteItem();
    });
    ASSERT_NE(HostNet().FindSpawnedObject(HostPlayerId()), nullptr);
    EXPECT_EQ(Host().With([&] { return Host().Player()->Hand()->CarriedOnHost().itemID; }), 3);


    VisitorCarries(kSeed, 1);
    // The near pot is within reach and the packet grows fruit 1, so the host's pot must end with
    // FruitID 1 and the packet must be used up.
    Send([&] { There<PlantPotScript>(nearPot)->PlantSeedNetworked(1); });
    EXPECT_EQ(Host().With([&] {
        return HostNet().FindSpawnedObject(nearPot)->gameObject().GetComponent<PlantPotScript>()->FruitID.Value();
    }),
              1);
    EXPECT_EQ(VisitorHand()->EquippedItem, kEmpty) << "the host took the planted packet";

    VisitorCarries(0);
    // Each part of this test leaves the hand empty for the next pickup. The near crate starts
    // empty, so one store makes the count exactly 1.
    Send([&] { There<ItemStorageSlot>(nearCrate)->StoreItemNetworked(VisitorHand()->HeldItem()); });
    EXPECT_EQ(HostSlot(nearCrate)->QuantityStored, 1);
    EXPECT_EQ(VisitorHand()->EquippedItem, kEmpty);

    VisitorCarries(6);
    Visitor().With([&] { VisitorHand()->DropItem(); });
    net_->StepAll(10);
    // SetUp places no item 6, so the count is the drop's alone: 0 would mean it was lost, 2 that
    // it was spawned twice.
    size_t sixes = 0;
    for (auto* item : Host()->FindObjectsOfType<ItemScript>())
        if (item->ItemID == 6 && item->IsSpawned()) ++sixes;
    EXPECT_EQ(sixes, 1u) << "the dropped fruit lies in the host's world";
}

} // namespace
} // namespace bramble
