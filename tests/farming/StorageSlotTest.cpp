/*
 * Tests what storage slots accept, display and give back. A table of cases first asks a lone slot
 * for its verdict, with its fields set by hand. The fixture tests then run the full game: they
 * send store requests to placed structures, compare the stock with the counter text and the single
 * display copy, and take items back by clicking that copy. The last one saves, ends the session
 * and opens the same folder again to see the stock rebuilt.
 */
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/ItemScript.h"
#include "farming/ItemStorageSlot.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "farming/SeedPacketScript.h"
#include "persistence/PlotSaveSystem.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// Two different fruit for the stacking rules; kOther also serves as the fruit inside the seed
// packets of the reload test.
constexpr int kFruit = 0;
constexpr int kOther = 3;
constexpr int kBoxed = ItemsHandler::kBoxedStructure;
constexpr int kVial = ItemsHandler::kPaintVial;
constexpr int kSeed = ItemsHandler::kSeedPacket;

// What the slot holds before the offer. Members left off the end keep their defaults, so a row
// gives only what its rule needs: {2, kBoxed, false, true, 7} is two boxes of structure 7 in an
// unlimited slot.
struct SlotState {
    int quantity = 0;
    int item = 0;
    bool gold = false;
    bool unlimited = false;
    int boxed = 0;
    int seed = 0;
    const char* paint = "";
};

// A store request's values in the order the tables read best.
struct Offer {
    int item = ItemAttributes::kNoItem;
    bool gold = false;
    int structureID = 0;
    int seedID = 0;
    // Without a value the offer carries no paint at all, which is different from paint with an
    // empty name.
    std::optional<std::string> paint;
    // The initialiser goes by position and ItemAttributes wants gold after the two ids, while
    // Offer has it second. A change of order in either type has to be followed here.
    ItemAttributes Value() const { return {item, structureID, seedID, gold, paint}; }
};

struct RuleCase {
    const char* what;
    SlotState slot;
    Offer offer;
    bool accepted;
};

TEST(StorageSlotRule, DecidesWhatASlotTakes) {
    // Each row reads as slot, offer, verdict. A slot with quantity 0 ignores the item and gold
    // left in its fields, and a limited slot holding one refuses even its own kind. Unlimited
    // slots stack only what matches: fruit by id and gold, boxes by structure, packets by seed
    // fruit, vials by paint whatever their gold. In the last row the slot is empty, so only the
    // offered item can be the reason for the refusal.
    const RuleCase cases[] = {
        {"empty limited takes a fruit", {0, kOther, true, false}, {kFruit}, true},
        {"empty slot takes golden whatever it held", {0, kFruit, false, true}, {kFruit, true}, true},
        {"limited holding one refuses the same", {1, kFruit, false, false}, {kFruit}, false},
        {"limited holding one refuses another", {1, kFruit, false, false}, {kOther}, false},
        {"unlimited stacks the same fruit", {3, kFruit, false, true}, {kFruit}, true},
        {"unlimited refuses another fruit", {3, kFruit, false, true}, {kOther}, false},
        {"unlimited plain refuses golden", {3, kFruit, false, true}, {kFruit, true}, false},
        {"unlimited golden refuses plain", {3, kFruit, true, true}, {kFruit, false}, false},
        {"unlimited golden stacks golden", {3, kFruit, true, true}, {kFruit, true}, true},
        {"boxed: same structure stacks", {2, kBoxed, false, true, 7}, {kBoxed, false, 7}, true},
        {"boxed: other structure refused", {2, kBoxed, false, true, 7}, {kBoxed, false, 8}, false},
        {"boxed: limited refuses the same", {1, kBoxed, false, false, 7}, {kBoxed, false, 7}, false},
        {"seed: same fruit stacks", {5, kSeed, false, true, 0, 4}, {kSeed, false, 0, 4}, true},
        {"seed: other fruit refused", {5, kSeed, false, true, 0, 4}, {kSeed, false, 0, 5}, false},
        {"vial: same paint stacks",
         {2, kVial, false, true, 0, 0, "PaintRed"},
         {kVial, false, 0, 0, "PaintRed"},
         true},
        {"vial: same paint stacks whatever its gold",
         {2, kVial, false, true, 0, 0, "PaintRed"},
         {kVial, true, 0, 0, "PaintRed"},
         true},
        {"vial: other paint refused",
         {2, kVial, false, true, 0, 0, "PaintRed"},
         {kVial, false, 0, 0, "PaintBlue"},
         false},
        {"vial into a fruit stack refused",
         {2, kFruit, false, true},
         {kVial, false, 0, 0, "PaintRed"},
         false},
        {"fruit into a vial stack refused", {2, kVial, false, true, 0, 0, "PaintRed"}, {kFruit}, false},
        {"seed packet into a fruit stack refused", {2, kFruit, false, true}, {kSeed, false, 0, 0}, false},
        {"empty hand never stores", {0, kFruit, false, true}, {PlayerHandler::kEmptyHand}, false},
    };
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.With([&] {
        auto* slot = game->CreateObject("Slot")->AddComponent<ItemStorageSlot>();
        for (const RuleCase& c : cases) {
            // One slot serves all rows, so each row sets every field, defaults included; otherwise
            // a paint or seed from an earlier row would still be there.
            slot->QuantityStored.Set(c.slot.quantity);
            slot->ItemID.Set(c.slot.item);
            slot->Isstoringgold.Set(c.slot.gold);
            slot->IsInfiniteSize = c.slot.unlimited;
            slot->BoxxedID.Set(c.slot.boxed);
            slot->SeedID.Set(c.slot.seed);
            slot->cachedmaterialname.Set(FixedString128(c.slot.paint));
            EXPECT_EQ(slot->Accepts(c.offer.Value()), c.accepted) << c.what;
        }
    });
}

// The game on its plot, with storage structures placed on it.
struct Storage : ::testing::Test {
    // Belongs to the fixture and not to the session, so a test can end one game and open the next
    // on the same save.
    test::TempDir dir;
    std::unique_ptr<test::GameDevice> game;

    // Starts a session on the fixture's folder and waits until play has begun. Called again after
    // a reset, it loads what the earlier session saved.
    void Open() {
        game = std::make_unique<test::GameDevice>(dir.Path());
        game->Start();
        ASSERT_TRUE(game->UntilPlaying());
    }
    // Gives null when the object cannot be made or has no slot in it. The slot belongs to the
    // scene, so the pointer must not be used once the session ends.
    ItemStorageSlot* Place(const char* tmpl, Vector3 at = {20, 0, 2}) {
        return game->With([&]() -> ItemStorageSlot* {
            GameObject* g = game->device().Instantiate(tmpl, at, Quaternion::Identity());
            return g ? g->GetComponentInChildren<ItemStorageSlot>() : nullptr;
        });
    }
    // Goes straight to the slot without asking Accepts first, so the slot's own check is put to
    // work. The four frames give the display copy and the counter time to follow.
    void StoreItem(ItemStorageSlot* slot, Offer o) {
        game->With([&] { slot->StoreItemSinglePlayer(o.Value()); });
        game->Step(4);
    }
    std::string Count(ItemStorageSlot* slot) {
        return slot->QuantityText ? slot->QuantityText->text : "<none>";
    }
    // Counts objects in the scene and not stock: four stored fruit with one display copy add 1.
    int ItemsOfKind(int id) {
        int n = 0;
        for (auto* item : game->device().FindObjectsOfType<ItemScript>(true))
            n += item->ItemID == id;
        return n;
    }
};

TEST_F(Storage, AStackingSlotShowsOneCopyCountsAndRestocksAfterTaking) {
    Open();
    ItemStorageSlot* slot = Place("StorageCrate");
    ASSERT_NE(slot, nullptr);
    game->Step(2);
    // Fruit of this kind may already lie on the plot, so the display copy is measured as a
    // difference.
    int before = ItemsOfKind(kFruit);
    StoreItem(slot, {kFruit});
    ASSERT_TRUE(slot->storedobject);
    GameObject* shown = slot->storedobject.Get();
    EXPECT_EQ(Count(slot), "x1");
    EXPECT_EQ(shown->Tag(), "Untagged") << "not saved as an object of its own";
    // The copy is only for show: kinematic so that it stays in place, with trigger colliders so
    // that nothing is pushed by it.
    EXPECT_TRUE(shown->GetComponent<Rigidbody>()->IsKinematic());
    for (auto* c : shown->GetComponents<Collider>())
        EXPECT_TRUE(c->IsTrigger());
    Vector3 at = slot->ItemStorageSlotLocation->transform().Position();
    EXPECT_NEAR((shown->transform().Position() - at).Magnitude(), 0, 1e-3);
    for (int i = 0; i < 3; ++i)
        StoreItem(slot, {kFruit});
    EXPECT_EQ(Count(slot), "x4");
    EXPECT_EQ(ItemsOfKind(kFruit), before + 1) << "still one display item";

    // The reference turns false once its object is destroyed, which the raw pointer cannot tell.
    // After the click below, shown must not be used any more.
    Ref<GameObject> first = shown;
    // The click moves one fruit to the hand: the stock goes from 4 to 3, the clicked copy
    // disappears and a new one takes its place.
    game->With([&] { shown->GetComponent<ItemScript>()->ClickItem(); });
    game->Step(4);
    EXPECT_FALSE(first);
    EXPECT_EQ(game->Player()->Hand()->EquippedItem, kFruit);
    EXPECT_EQ(slot->QuantityStored, 3);
    EXPECT_EQ(Count(slot), "x3");
    ASSERT_TRUE(slot->storedobject) << "the next copy is put up";
    EXPECT_EQ(slot->storedobject->GetComponent<ItemScript>()->ItemID, kFruit);
}

TEST_F(Storage, TakingTheLastGoldenCopyEmptiesTheSlotAndClearsGold) {
    Open();
    ItemStorageSlot* slot = Place("StorageCrate");
    game->Step(2);
    StoreItem(slot, {kFruit, true});
    StoreItem(slot, {kFruit, true});
    EXPECT_TRUE(slot->Isstoringgold);
    ASSERT_TRUE(slot->storedobject);
    EXPECT_TRUE(slot->storedobject->GetComponent<GoldenFruitHandler>()->LooksGolden());
    for (int i = 0; i < 2; ++i) {
        // Each take replaces the display copy, so it is fetched from the slot again in every
        // round.
        ASSERT_TRUE(slot->storedobject);
        game->With([&] {
            // Clears the hand first, because in the second round it still holds the fruit from the
            // first.
            game->Player()->Hand()->DeleteItem();
            slot->storedobject->GetComponent<ItemScript>()->ClickItem();
        });
        game->Step(4);
        EXPECT_TRUE(game->Player()->Hand()->cachedIsGold);
    }
    EXPECT_EQ(slot->QuantityStored, 0);
    EXPECT_EQ(Count(slot), "x0");
    EXPECT_FALSE(slot->storedobject);
    EXPECT_FALSE(slot->Isstoringgold);
}

TEST_F(Storage, TheSlotReappliesTheRuleToEveryStoreRequest) {
    Open();
    // The shelf is a limited slot. Three requests are sent without asking first, and only the
    // first may change it: the second offers the same fruit, the third another.
    ItemStorageSlot* shelf = Place("StorageShelf");
    game->Step(2);
    StoreItem(shelf, {kFruit});
    StoreItem(shelf, {kFruit});
    StoreItem(shelf, {kOther});
    EXPECT_EQ(shelf->QuantityStored, 1) << "a single-item slot keeps one";
    EXPECT_EQ(shelf->ItemID, kFruit);
    EXPECT_TRUE(game->device().GetLog().Contains("Storage slot refused"));
    StoreItem(shelf, {ItemsHandler::kNoItem + 5});
    EXPECT_EQ(shelf->QuantityStored, 1);
}

TEST_F(Storage, ThePaintMachineTurnsFruitIntoItsPaintAndGoldenFruitIntoGoldWallPaint) {
    Open();
    ItemStorageSlot* machine = Place("PaintMachine");
    ASSERT_TRUE(machine && machine->IsPaintMachine);
    game->Step(2);
    auto vials = [&] { return game->device().FindObjectsOfType<PaintVialScript>(true); };
    // Vials are counted before and after, so any already on the plot do not disturb the result.
    size_t before = vials().size();
    // The table above lets an empty slot take a fruit whatever it held before; the machine is just
    // as empty but also needs the item to have a paint.
    EXPECT_FALSE(machine->Accepts({2})) << "driftwood has no paint";
    StoreItem(machine, {kFruit, true});
    auto after = vials();
    ASSERT_EQ(after.size(), before + 1);
    // Relies on the search listing the newest object last.
    PaintVialScript* gold = after.back();
    std::string goldWall = game->With([&] { return game->Player()->Hand()->GoldWallMaterial->name; });
    EXPECT_EQ(gold->colormaterialname.Value().ToString(), goldWall);
    Vector3 spout = machine->PaintOutput->transform().Position();
    EXPECT_NEAR((gold->transform().Position() - spout).Magnitude(), 0, 0.1) << "at the spout, then it falls";
    EXPECT_EQ(machine->QuantityStored, 0) << "the machine keeps no stock";

    // The same fruit without gold must give the paint listed for it in the catalogue. The closing
    // comparison proves that the two paints differ, without which the golden case would show
    // nothing.
    StoreItem(machine, {kFruit, false});
    auto plain = vials();
    ASSERT_EQ(plain.size(), before + 2);
    std::string fruitPaint = game->With([&] { return ItemsHandler::Instance()->ItemColor[kFruit]->name; });
    EXPECT_EQ(plain.back()->colormaterialname.Value().ToString(), fruitPaint);
    EXPECT_NE(fruitPaint, goldWall);
}

TEST_F(Storage, AReloadedSlotOfFiveSeedPacketsShowsOnePacketAndX5) {
    Open();
    ItemStorageSlot* slot = Place("StorageCrate");
    game->Step(2);
    // The packets hold fruit 3, so a seed id lost in saving could not pass for a plain 0.
    for (int i = 0; i < 5; ++i)
        StoreItem(slot, {kSeed, false, 0, kOther});
    ASSERT_EQ(slot->QuantityStored, 5);
    // The save has to come before the reset, which destroys the scene. From there on slot dangles,
    // and the reloaded one must be looked up.
    game->With([&] { game->Plot()->SavePlotData(false); });
    game.reset();

    Open();
    game->Step(6);
    auto slots = game->device().FindObjectsOfType<ItemStorageSlot>(true);
    ASSERT_EQ(slots.size(), 1u);
    ItemStorageSlot* back = slots[0];
    EXPECT_EQ(back->QuantityStored, 5);
    EXPECT_EQ(back->ItemID, kSeed);
    EXPECT_EQ(back->SeedID, kOther);
    EXPECT_EQ(Count(back), "x5");
    ASSERT_TRUE(back->storedobject);
    EXPECT_EQ(back->storedobject->GetComponent<SeedPacketScript>()->seedfruitID, kOther);
    // Had the display packet been saved along with the slot, the reload would have brought back a
    // second one.
    EXPECT_EQ(ItemsOfKind(kSeed), 1) << "one packet shown, none saved as an object of its own";
}

} // namespace
} // namespace bramble
