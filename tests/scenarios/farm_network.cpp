#include "economy/SellPopupScript.h"
#include "economy/SellProximityScript.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/CharacterController.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/HeldItemFollow.h"
#include "farming/ItemScript.h"
#include "farming/ItemStorageSlot.h"
#include "farming/ItemsHandler.h"
#include "prompts/ItemSlotPopupScript.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// A host and one visitor in the host's world.
class FarmOnline : public ::testing::Test {
protected:
    void SetUp() override {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        net_->AddHost();
        net_->AddVisitor("visitor");
        net_->StepAll(3);
        net_->StartGame();
        net_->StepAll(3);
        ASSERT_EQ(net_->SpawnPlayers(), 2);
        net_->StepAll(10);
        ASSERT_NE(Host().Player(), nullptr);
        ASSERT_NE(Visitor().Player(), nullptr);
        // The end of loading sends each player to the spawn point, empty-handed: play after it.
        for (int i = 0; i < 300 && !(Host().Game()->GameDoneLoading && Visitor().Game()->GameDoneLoading); ++i)
            net_->StepAll();
        net_->StepAll(40);
    }
    test::GameDevice& Host() { return net_->Device(0); }
    test::GameDevice& Visitor() { return net_->Device(1); }
    template <class T> T* On(size_t device, uint64_t id) {
        NetworkObject* o = net_->Manager(device).FindSpawnedObject(id);
        return o ? o->gameObject().GetComponentInChildren<T>() : nullptr;
    }
    uint64_t Place(const char* tmpl) {
        return Host().With([&] {
            GameObject* g = Host()->Instantiate(tmpl, {12, 0, -6}, Quaternion::Identity());
            auto* identity = g->GetComponent<NetworkObject>();
            identity->Spawn();
            return identity->NetworkObjectId();
        });
    }

    // A storage crate on the plot, the visitor beside it: the host's copy of its slot and the
    // visitor's.
    std::pair<ItemStorageSlot*, ItemStorageSlot*> PlaceCrate() {
        uint64_t id = Place("StorageCrate");
        EXPECT_TRUE(net_->PutPlayer(1, {10, 1, -6}));
        net_->StepAll(6);
        return {On<ItemStorageSlot>(0, id), On<ItemStorageSlot>(1, id)};
    }
    // The visitor takes an item into its hand; the host carries it for them.
    void Carry(int item, bool gold) {
        Visitor().With([&] { Visitor().Player()->Hand()->PickUpItem(item, 0, std::nullopt, gold); });
        net_->StepAll(6);
    }
    size_t CarriedOnHost() {
        size_t n = 0;
        for (auto* f : Host()->FindObjectsOfType<HeldItemFollow>())
            if (f->intendedposition && !f->StorageItem) ++n;
        return n;
    }

    test::TempDir dir_;
    std::unique_ptr<test::NetworkGame> net_;
};

// A store the host refuses used to empty the visitor's hand before the host decided: the item
// was lost. Now it leaves the hand only when the slot took it, pressed through the prompt.
TEST_F(FarmOnline, AStoreTheHostRefusesLeavesTheItemInTheVisitorsHand) {
    auto [hosts, theirs] = PlaceCrate();
    ASSERT_TRUE(hosts && theirs);
    auto press = [&] {
        Visitor().With([&] {
            auto* popup = Visitor()->CreateObject("StorePopup")->AddComponent<ItemSlotPopupScript>();
            popup->AssociatedItemSlot = theirs;
            popup->StoreItem();
        });
        net_->StepAll(8);
    };
    Carry(3, false);
    press();
    ASSERT_EQ(hosts->QuantityStored, 1);
    EXPECT_EQ(Visitor().Player()->Hand()->EquippedItem, PlayerHand::kEmptyHand);
    EXPECT_EQ(CarriedOnHost(), 0u);

    // The crate holds one item and refuses another: the fruit stays, carried model and all.
    Carry(5, false);
    press();
    EXPECT_EQ(hosts->QuantityStored, 1);
    EXPECT_EQ(Visitor().Player()->Hand()->EquippedItem, 5);
    EXPECT_TRUE(Visitor().Player()->Hand()->ExitDropButton->ActiveSelf()) << "still droppable";
    EXPECT_EQ(CarriedOnHost(), 1u);
    EXPECT_TRUE(Host()->GetLog().Contains("Storage slot refused item 5"));
}

// Forged requests through the network layer: the host stores what it put into the sender's
// hand, never what the request names, and nothing for an empty hand.
TEST_F(FarmOnline, AForgedStoreRequestStoresOnlyWhatTheSenderCarries) {
    auto [hosts, theirs] = PlaceCrate();
    ASSERT_TRUE(hosts && theirs);
    Visitor().With(
        [&] { theirs->storeItemServerRpc(int32_t(7), true, int32_t(0), int32_t(0), std::nullopt); });
    net_->StepAll(8);
    EXPECT_EQ(hosts->QuantityStored, 0);
    EXPECT_TRUE(Host()->GetLog().Contains("who carries nothing; refused"));

    Carry(3, false);
    Visitor().With(
        [&] { theirs->storeItemServerRpc(int32_t(7), true, int32_t(0), int32_t(0), std::nullopt); });
    net_->StepAll(8);
    EXPECT_EQ(hosts->QuantityStored, 1);
    EXPECT_EQ(hosts->ItemID, 3) << "the carried fruit, not the golden one the request named";
    EXPECT_FALSE(hosts->Isstoringgold);
    EXPECT_EQ(Visitor().Player()->Hand()->EquippedItem, PlayerHand::kEmptyHand);
    EXPECT_TRUE(Host()->GetLog().Contains("store request names item 7 but the player carries item 3"));
    // A second request for the same item finds the hand empty.
    Visitor().With(
        [&] { theirs->storeItemServerRpc(int32_t(3), false, int32_t(0), int32_t(0), std::nullopt); });
    net_->StepAll(8);
    EXPECT_EQ(hosts->QuantityStored, 1);
}

TEST_F(FarmOnline, AVisitorStoresInTheHostsCrateAndSeesTheSameCountAndGold) {
    auto [hosts, theirs] = PlaceCrate();
    ASSERT_TRUE(hosts && theirs);
    for (int i = 0; i < 3; ++i) {
        Carry(0, true);
        Visitor().With([&] { theirs->StoreItemNetworked(ItemAttributes{0, 0, 0, true, std::nullopt}); });
        net_->StepAll(6);
        EXPECT_EQ(Visitor().Player()->Hand()->EquippedItem, PlayerHand::kEmptyHand) << "stored, so gone";
    }
    Carry(0, false);
    Visitor().With([&] { theirs->StoreItemNetworked(ItemAttributes{0, 0, 0, false, std::nullopt}); });
    net_->StepAll(6);
    EXPECT_EQ(hosts->QuantityStored, 3) << "the plain fruit is refused by the host";
    EXPECT_EQ(Visitor().Player()->Hand()->EquippedItem, 0) << "a refused item stays in the hand";
    EXPECT_EQ(theirs->QuantityStored, 3);
    EXPECT_TRUE(theirs->Isstoringgold);
    ASSERT_NE(theirs->QuantityText, nullptr);
    EXPECT_EQ(theirs->QuantityText->text, "x3");
    ASSERT_TRUE(hosts->storedobject);
    uint64_t shownId = hosts->storedobject->GetComponent<NetworkObject>()->NetworkObjectId();
    auto* shownThere = On<GoldenFruitHandler>(1, shownId);
    ASSERT_NE(shownThere, nullptr) << "the display item reached the visitor";
    EXPECT_TRUE(shownThere->IsGold);
    Vector3 there = shownThere->transform().Position();
    Vector3 slotThere = theirs->transform().Position();
    EXPECT_NEAR((there - slotThere).Magnitude(), 0, 0.05f) << "held at the slot on the visitor's screen";
}

TEST_F(FarmOnline, AVisitorSellsIntoTheirOwnMoney) {
    PlayerHandler* visitor = Visitor().Player();
    PlayerHandler* host = Host().Player();
    Visitor().With([&] { visitor->Hand()->PickUpItem(3, 0, std::nullopt, false); });
    net_->StepAll(6);
    ASSERT_EQ(visitor->Hand()->EquippedItem, 3);
    SellProximityScript* sell = Visitor().With([&] {
        GameObject* stall = Visitor()->Find("SellPoint");
        return stall ? stall->GetComponent<SellProximityScript>() : nullptr;
    });
    ASSERT_NE(sell, nullptr);
    Visitor().With([&] { sell->OnTriggerEnter(*visitor->GetComponent<CharacterController>()); });
    net_->StepAll(2);
    ASSERT_TRUE(sell->sellpopup);
    EXPECT_EQ(sell->sellpopup->ItemValue->text, "14$");
    double visitorBefore = visitor->Money, hostBefore = host->Money;
    Visitor().With([&] { sell->sellpopup->SellItem(); });
    net_->StepAll(6);
    EXPECT_DOUBLE_EQ(visitor->Money, visitorBefore + 14);
    EXPECT_DOUBLE_EQ(host->Money, hostBefore) << "the host's money does not change";
    EXPECT_EQ(visitor->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
}

} // namespace
} // namespace bramble
