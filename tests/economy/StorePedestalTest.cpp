/*
 * Buys from the store's pedestals in a running game and checks the price, the money, the item in
 * the hand and what is stored. What a pedestal sells decides what a purchase does: seeds and plots
 * go to the hand, a floor raises a stored count, the gate starts a countdown, and the ferry
 * switches between a paid and a free ride. Most tests call BuyItem directly, while one walks up
 * and buys through the popup. Calling Play again on the same folder is a restart, and the last
 * test uses two devices in one network game.
 */
#include "content/IslandScene.h"
#include "economy/PurchasePopupScript.h"
#include "economy/StorePedestalProximityDetector.h"
#include "economy/StorePedestalScript.h"
#include "farming/ItemsHandler.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// The store's pedestals by place in the ring (see the store content).
constexpr int kUncommonSeeds = 1, kCropPlot = 7, kFloor = 8, kVehicle = 9, kGate = 10, kFerry = 11;

StorePedestalScript* Pedestal(test::GameDevice& game, int i) {
    // Gives null when no object has that name or when it lacks the script, so callers check the
    // result before using it where a clear failure matters.
    GameObject* g = game.With([&] { return game->Find("StorePedestal" + std::to_string(i)); });
    return g ? g->GetComponent<StorePedestalScript>() : nullptr;
}

void Buy(test::GameDevice& game, StorePedestalScript* p) {
    game.With([&] { p->BuyItem(); });
    game.Step(1);
}

struct Store : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<test::GameDevice> game;

    void Play() {
        game.reset();
        game = std::make_unique<test::GameDevice>(dir.Path());
        game->Start();
        ASSERT_TRUE(game->UntilPlaying());
        game->Step(2);
    }
    void SetMoney(double m) {
        game->With([&] {
            // The money is written straight to the player, past the code that pays or charges, so
            // the display is refreshed by hand.
            game->Player()->Money = m;
            game->Player()->ShowMoney();
        });
    }
    PlayerHand& Hand() { return *game->Player()->Hand(); }
    void EmptyHand() {
        game->With([&] {
            if (Hand().EquippedItem != PlayerHandler::kEmptyHand) Hand().DeleteItem();
        });
    }
};

TEST_F(Store, TheClearingHoldsAtLeastTwelvePedestalsEachWithItsModel) {
    Play();
    int n = 0;
    for (StorePedestalScript* p : (*game)->FindObjectsOfType<StorePedestalScript>()) {
        ++n;
        ASSERT_TRUE(p->DisplayItem);
        EXPECT_GT(p->DisplayItem->transform().ChildCount(), 0u) << p->gameObject().Name();
        EXPECT_LT((p->transform().Position() - IslandPlaces::kStore).Magnitude(), 7.5f);
    }
    // Twelve, because the places used here run from 0 up to kFerry = 11.
    EXPECT_GE(n, 12);
}

TEST_F(Store, PurchasesByMoneyAndKind) {
    Play();
    struct Case {
        const char* what;
        int pedestal;
        double money;
        bool bought;
        int handItem;
    };
    // The cases share one game, so each sets the money and empties the hand first, while the floor
    // count carries over from the fourth case to the fifth. Seeds cost 40, so 39 buys nothing and
    // 40 is just enough.
    for (const Case& c : {Case{"too little money", kUncommonSeeds, 39, false, PlayerHandler::kEmptyHand},
                          Case{"exactly enough", kUncommonSeeds, 40, true, ItemsHandler::kSeedPacket},
                          Case{"a crop plot", kCropPlot, 1000, true, ItemsHandler::kBoxedStructure},
                          Case{"a floor", kFloor, 500, true, PlayerHandler::kEmptyHand},
                          Case{"a floor without the money", kFloor, 499, false, PlayerHandler::kEmptyHand}}) {
        EmptyHand();
        StorePedestalScript* p = Pedestal(*game, c.pedestal);
        ASSERT_NE(p, nullptr) << c.what;
        SetMoney(c.money);
        // Read before buying, because a purchase can change the price: the first crop plot raises
        // it from 100 to 150.
        int cost = p->ItemCost;
        int floors = (*game)->Prefs().GetInt(StorePedestalScript::kMaxFloorKey, 0);
        Buy(*game, p);
        EXPECT_EQ(game->Player()->Money, c.bought ? c.money - cost : c.money) << c.what;
        EXPECT_EQ(Hand().EquippedItem, c.handItem) << c.what;
        if (c.pedestal == kFloor)
            EXPECT_EQ((*game)->Prefs().GetInt(StorePedestalScript::kMaxFloorKey, 0), floors + (c.bought ? 1 : 0))
                << c.what;
    }
}

TEST_F(Store, SeedPacketsCarryTheirFruitAndTheBoughtItemEndsInTheHand) {
    Play();
    SetMoney(1000);
    // The hand starts full, so the purchase has to put the packet in place of the sunapple.
    game->With([&] { Hand().PickUpItem(0, 0, std::nullopt, false); });
    Buy(*game, Pedestal(*game, kUncommonSeeds));
    EXPECT_EQ(Hand().EquippedItem, ItemsHandler::kSeedPacket);
    EXPECT_EQ(Hand().cachedSeedID, 3);
}

TEST_F(Store, CropPlotsGetDearerAndKeepTheirPriceAfterARestart) {
    Play();
    StorePedestalScript* plot = Pedestal(*game, kCropPlot);
    EXPECT_EQ(plot->ItemCost, 100);
    SetMoney(100000);
    std::vector<int> paid;
    for (int i = 0; i < 8; ++i) {
        EmptyHand();
        double before = game->Player()->Money;
        Buy(*game, plot);
        // Taken from the money and not from ItemCost, so the list holds what was really charged.
        // The price climbs to 1000 and stays there; the eight plots cost 4100 together.
        paid.push_back(int(before - game->Player()->Money));
    }
    EXPECT_EQ(paid, (std::vector<int>{100, 150, 250, 350, 500, 750, 1000, 1000}));
    EXPECT_EQ((*game)->Prefs().GetInt(StorePedestalScript::kCropPlotsKey), 8);
    double money = game->Player()->Money;

    // Killed without a save: the money paid went to disk with the count.
    game.reset();
    Play();
    // The price after the restart matches the eight plots already bought, and the balance is
    // 100000 - 4100 = 95900.
    EXPECT_EQ(Pedestal(*game, kCropPlot)->ItemCost, 1000);
    EXPECT_EQ(game->Player()->Money, money);
}

TEST_F(Store, PricesShowFreeForZeroAndTheirColourByMoney) {
    EXPECT_EQ(StorePedestalScript::PriceText(0), "FREE!");
    EXPECT_EQ(StorePedestalScript::PriceText(120), "120$");
    Play();
    StorePedestalScript* seeds = Pedestal(*game, kUncommonSeeds);
    auto* prompt = seeds->proximitydetector.Get();
    SetMoney(39);
    game->With([&] { game->Player()->transform().SetPosition(seeds->transform().Position() + Vector3{0, 0.1f, -1.0f}); });
    for (int i = 0; i < 10 && !prompt->instantiatedPanel; ++i)
        game->Step(1);
    ASSERT_TRUE(prompt->instantiatedPanel) << "walking up opens the panel";
    PurchasePopupScript* popup = prompt->instantiatedPanel->GetComponent<PurchasePopupScript>();
    EXPECT_EQ(popup->ItemName->text, "Moonbanana Seeds");
    EXPECT_EQ(popup->ItemRarity->text, "[SEED]");
    EXPECT_EQ(popup->Price->text, "40$");
    EXPECT_EQ(popup->Price->color, (Color{1, 0, 0, 1}));
    SetMoney(40);
    // The open panel was coloured for 39, and SetMoney does not touch it, so the price is
    // rechecked by hand.
    game->With([&] { prompt->RecheckPrice(); });
    EXPECT_EQ(popup->Price->color, (Color{0, 1, 0, 1}));
    game->With([&] { popup->PurchaseItem(); });
    EXPECT_EQ(game->Player()->Money, 0);
}

TEST_F(Store, GateAndFerry) {
    Play();
    StorePedestalScript* gate = Pedestal(*game, kGate);
    StorePedestalScript* ferry = Pedestal(*game, kFerry);
    SetMoney(1000);
    Buy(*game, gate);
    Buy(*game, gate);
    EXPECT_EQ(gate->OpenTimeRemaining, 600) << "two openings, one countdown";
    game->Run(3.0);
    // One countdown loses 3 in three seconds, from 600 to 597; two running side by side would take
    // 6 and give 594.
    EXPECT_EQ(gate->OpenTimeRemaining, 597);

    int scene = ferry->ItemCost;
    double before = game->Player()->Money;
    Buy(*game, ferry);
    EXPECT_EQ(ferry->ItemCost, 0) << "the ride back is free";
    Buy(*game, ferry);
    EXPECT_EQ(ferry->ItemCost, 350);
    // Only the ride out was charged: the two purchases together cost the first price, as the ride
    // back cost 0.
    EXPECT_EQ(game->Player()->Money, before - scene);
}

// Money stays on each device: a visitor pays on its own device, and the host's money is untouched.
TEST(StoreNetwork, AVisitorPaysOnItsOwnDevice) {
    test::TempDir dir;
    test::NetworkGame net(dir.Path());
    test::GameDevice& host = net.AddHost();
    test::GameDevice& visitor = net.AddVisitor("visitor");
    ASSERT_TRUE(net.PlayTogether());
    // Each device finishes loading in its own time, so both flags are awaited, for at most 600
    // steps.
    for (int i = 0; i < 600 && !(host.Game()->GameDoneLoading && visitor.Game()->GameDoneLoading); ++i)
        net.StepAll();
    ASSERT_TRUE(visitor.Game()->GameDoneLoading);
    host.With([&] { host.Player()->Money = 500; });
    visitor.With([&] { visitor.Player()->Money = 500; });
    StorePedestalScript* seeds = Pedestal(visitor, kUncommonSeeds);
    ASSERT_NE(seeds, nullptr);
    visitor.With([&] { seeds->BuyItem(); });
    // Thirty steps on both devices give whatever the purchase sends time to reach the host. Only
    // then does its unchanged 500 tell something, next to the visitor's 500 - 40 = 460.
    for (int i = 0; i < 30; ++i)
        net.StepAll();
    EXPECT_EQ(visitor.Player()->Money, 460);
    EXPECT_EQ(visitor.Player()->Hand()->EquippedItem, ItemsHandler::kSeedPacket);
    EXPECT_EQ(host.Player()->Money, 500);
}

} // namespace
} // namespace bramble
