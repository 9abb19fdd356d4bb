/*
 * Checks the island's sell point, from the panel that opens beside it to the sale itself.
 * SellProximityScript opens the panel when its trigger sees the player's body, fills it for the
 * item in hand, and parks it far above the screen when there is nothing to sell. SellItem on the
 * popup then pays, tells the SaleObserver components and empties the hand. Only the first test
 * walks in; the others call the trigger directly and step a frame so the panel catches up with the
 * hand.
 */
#include "content/IslandScene.h"
#include "economy/SaleObserver.h"
#include "economy/SellPopupScript.h"
#include "economy/SellProximityScript.h"
#include "economy/SellScript.h"
#include "engine/physics/CharacterController.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

constexpr int kSunapple = 0;    // common, 5
constexpr int kMoonbanana = 3;  // uncommon, 14
constexpr int kDriftwood = 2;   // common, 2
constexpr int kSeedPacket = 31; // worth nothing

// Stands in for the daily quest and the timed events, which count sales.
class SaleCounter : public Component, public SaleObserver {
public:
    std::vector<std::pair<int, int>> sales;
    void ItemSold(int item, int rarity) override { sales.emplace_back(item, rarity); }
};

int KeysInTheWorld(Device& d) {
    int n = 0;
    for (auto* item : d.FindObjectsOfType<ItemScript>(true))
        n += item->ItemID == ItemsHandler::kKey;
    return n;
}

// Notes how many keys lie in the world when it hears of a sale.
class KeyWatcher : public Component, public SaleObserver {
public:
    // Tells the sale whether this watcher hears of it before or after a golden fruit's key is
    // made; the test uses one of each.
    SaleStage stage = SaleStage::BeforeKey;
    // Starts at -1 to mean that no sale was heard, which 0 could not show, since the world may
    // hold no key.
    int keysSeen = -1;
    void ItemSold(int, int) override { keysSeen = KeysInTheWorld(device()); }
    SaleStage Stage() const override { return stage; }
};

struct SellPoint : ::testing::Test {
    test::TempDir dir;
    test::GameDevice game{dir.Path()};
    PlayerHandler* player = nullptr;
    Collider* body = nullptr;
    SellProximityScript* sell = nullptr;
    ItemsHandler* items = nullptr;

    void SetUp() override {
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        player = game.Player();
        body = player->GetComponent<CharacterController>();
        ASSERT_TRUE(player && body);
        GameObject* stall = game.With([&] { return game->Find("SellPoint"); });
        ASSERT_NE(stall, nullptr);
        EXPECT_NE(stall->GetComponent<SellScript>(), nullptr);
        sell = stall->GetComponent<SellProximityScript>();
        ASSERT_NE(sell, nullptr);
        items = game->GetInstance<ItemsHandler>();
    }
    // A held item is deleted first, so the hand ends up with just the new one, and DeleteItem is
    // called only on a full hand. The panel follows on the next frame, so callers step before they
    // look at it.
    void Hold(int id, bool gold = false) {
        game.With([&] {
            if (player->Hand()->EquippedItem != PlayerHandler::kEmptyHand) player->Hand()->DeleteItem();
            player->Hand()->PickUpItem(id, 0, std::nullopt, gold);
        });
    }
    // Hands the trigger the player's own collider without moving the player, so the panel opens
    // with no physics step and no walk across the island.
    void Enter() {
        game.With([&] { sell->OnTriggerEnter(*body); });
    }
    SellPopupScript* Popup() { return sell->sellpopup.Get(); }
    float PanelY() { return sell->instantiatedPanel->transform().Position().y; }
    // The height a visible panel should have, worked out afresh on each call because the stall's
    // point on the screen depends on the view at that moment.
    float ShownY() {
        return game.With([&] { return sell->ThingScreenPoint().y; }) + sell->yOffset;
    }
};

TEST_F(SellPoint, TheSellPointStandsInItsClearingAndWalkingInOpensThePanel) {
    EXPECT_NEAR(sell->transform().Position().x, IslandPlaces::kSellPoint.x, 1e-3);
    EXPECT_NEAR(sell->transform().Position().z, IslandPlaces::kSellPoint.z, 1e-3);
    Hold(kMoonbanana);
    // Moving the body opens nothing by itself; the trigger fires in a later step, so up to 10
    // frames are allowed for it.
    game.With([&] { player->transform().SetPosition(IslandPlaces::kSellPoint + Vector3{0, 0.1f, 0}); });
    for (int i = 0; i < 10 && !sell->instantiatedPanel; ++i)
        game.Step(1);
    ASSERT_TRUE(sell->instantiatedPanel) << "the trigger saw the local body";
    EXPECT_TRUE(sell->PlayerInRange);
    game.Step(1);
    EXPECT_NEAR(PanelY(), ShownY(), 0.5f);
    game.With([&] { player->transform().SetPosition({0, 1, 0}); });
    for (int i = 0; i < 10 && sell->instantiatedPanel; ++i)
        game.Step(1);
    EXPECT_FALSE(sell->instantiatedPanel) << "removed on leaving";
    EXPECT_FALSE(sell->PlayerInRange);
}

TEST_F(SellPoint, PanelShowsValueAndRarityAndRefillsWhenTheHeldItemChanges) {
    Enter();
    ASSERT_TRUE(sell->instantiatedPanel);
    game.Step(1);
    EXPECT_TRUE(sell->isHidden) << "nothing held: parked off screen";
    // A hidden panel still exists, only far above its shown height, so the position is checked as
    // well as isHidden.
    EXPECT_GT(PanelY(), ShownY() + 900000);

    Hold(kSunapple);
    game.Step(1);
    EXPECT_FALSE(sell->isHidden);
    EXPECT_NEAR(PanelY(), ShownY(), 0.5f);
    EXPECT_EQ(Popup()->ItemValue->text, "5$");
    EXPECT_EQ(Popup()->ItemValue->color, sell->TextColors[0]);
    EXPECT_FALSE(Popup()->goldentext->ActiveSelf());

    Hold(kMoonbanana);
    game.Step(1);
    // The same rarity number picks the name, the main colour and the secondary colour.
    int rarity = items->ItemRarities[kMoonbanana];
    EXPECT_EQ(sell->CurrentItemOption, kMoonbanana);
    EXPECT_EQ(Popup()->ItemValue->text, "14$");
    EXPECT_EQ(Popup()->ItemRarity->text, items->RarityNames[size_t(rarity)]);
    EXPECT_EQ(Popup()->ItemRarity->color, items->RarityMainColors[size_t(rarity)]);
    EXPECT_EQ(Popup()->Background->color, items->RaritySecondaryColors[size_t(rarity)]);

    game.With([&] { items->ItemValue[kMoonbanana] = 28; }); // an event doubles the price
    // The panel is refilled when the held item changes, so going to a sunapple and back makes it
    // show the new price of 28.
    Hold(kSunapple);
    game.Step(1);
    Hold(kMoonbanana);
    game.Step(1);
    EXPECT_EQ(Popup()->ItemValue->text, "28$");
}

TEST_F(SellPoint, AnItemWorthNothingNeverShowsAPanelNorSells) {
    Hold(kSeedPacket);
    Enter();
    for (int i = 0; i < 3; ++i) {
        game.Step(1);
        EXPECT_TRUE(sell->isHidden);
        EXPECT_GT(PanelY(), ShownY() + 900000);
    }
    double before = player->Money;
    // Called past the hidden panel: SellItem has to refuse a worthless item itself and leave both
    // the money and the hand as they were.
    game.With([&] { Popup()->SellItem(); });
    EXPECT_EQ(player->Money, before);
    EXPECT_EQ(player->Hand()->EquippedItem, kSeedPacket);
}

TEST_F(SellPoint, ASalePaysTheCurrentPriceTellsObserversAndConsumesTheItem) {
    auto* counter = game.With([&] { return game->CreateObject("Quests")->AddComponent<SaleCounter>(); });
    Hold(kDriftwood);
    Enter();
    game.Step(1);
    double before = player->Money;
    game.With([&] { Popup()->SellItem(); });
    EXPECT_DOUBLE_EQ(player->Money, before + 2);
    EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
    ASSERT_EQ(counter->sales.size(), 1u);
    EXPECT_EQ(counter->sales[0], std::make_pair(kDriftwood, items->ItemRarities[kDriftwood]));
    game.Step(1);
    EXPECT_TRUE(sell->isHidden) << "the hand is empty after the sale";
}

TEST_F(SellPoint, AGoldenFruitShowsKeyPaysItsValueAndSummonsAKey) {
    Hold(kSunapple, true);
    Enter();
    game.Step(1);
    EXPECT_EQ(Popup()->ItemValue->text, "[KEY]");
    EXPECT_EQ(Popup()->ItemValue->color, sell->TextColors[1]);
    EXPECT_TRUE(Popup()->goldentext->ActiveSelf());
    auto keys = [&] { return KeysInTheWorld(game.device()); };
    KeyWatcher *daily = nullptr, *quest = nullptr;
    game.With([&] {
        daily = game->CreateObject("DailyQuest")->AddComponent<KeyWatcher>();
        quest = game->CreateObject("EventQuest")->AddComponent<KeyWatcher>();
        // Both watchers are in the world before the sale, one for each stage, so with n keys lying
        // about beforehand they should see n and n + 1.
        quest->stage = SaleStage::AfterKey;
    });
    int keysBefore = keys();
    double before = player->Money;
    game.With([&] { Popup()->SellItem(); });
    // The word [KEY] only takes the place of the price text; the sunapple still pays its 5.
    EXPECT_DOUBLE_EQ(player->Money, before + 5) << "the normal value";
    // The daily quest counts the sale before the key comes, the event's quest after it.
    EXPECT_EQ(daily->keysSeen, keysBefore);
    EXPECT_EQ(quest->keysSeen, keysBefore + 1);
    game.Step(2);
    // There is still just one key more after two further frames, so the sale made exactly one.
    EXPECT_EQ(keys(), keysBefore + 1);
}

} // namespace
} // namespace bramble
