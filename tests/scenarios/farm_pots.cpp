/*
 * Runs the plant pot through whole simulated games, checking growth across a save and reload and
 * planting over the network. The offline test plants a seed, saves the plot, then opens a second
 * game on the same directory with the clock moved forward. The network test steps a host and a
 * visitor together and compares their two copies of one pot. Requests start on the visitor, the
 * host decides, and the steps run in between carry the result back, so each check has to come
 * after them.
 */
#include "engine/net/NetworkObject.h"
#include "farming/ItemsHandler.h"
#include "farming/PlantPotScript.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>
#include <vector>

namespace bramble {
namespace {

using namespace std::chrono;

// Both games in the reload test take their time from this fixed point, so the gap between them is
// exact and does not depend on the machine's clock.
const system_clock::time_point kT0 = sys_days{year{2026} / 6 / 1} + hours{9};

// True when the given stage's object is active and the others are not. Index 0 is left out of the
// check, so passing stage 0 asks for every later stage to be hidden.
bool StageShown(const PlantPotScript& pot, int stage) {
    for (size_t i = 1; i < pot.GrowthStages.size(); ++i)
        if (pot.GrowthStages[i]->ActiveSelf() != (int(i) == stage)) return false;
    return true;
}

TEST(FarmPots, APlantedPotIsSavedWithThePlotAndCatchesUpOnTheNextLoad) {
    test::TempDir dir;
    int step = 0;
    {
        // The inner scope destroys the first game before the second opens the same directory, so
        // only what was saved can carry over. The step length is kept outside it for the later
        // clock.
        test::GameDevice game(dir.Path());
        game->GetClock().SetFixed(kT0);
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        game.With([&] {
            GameObject* g = game->Instantiate("SmallPlantPot", {20, 0, 2}, Quaternion::Identity());
            game.Step(1);
            auto* pot = g->GetComponent<PlantPotScript>();
            pot->PlantSeed(0);
            ASSERT_EQ(pot->GrowingStage, 1);
            step = pot->StepLength();
            game.Plot()->SavePlotData(false);
        });
    }
    // A failed ASSERT inside the lambda above leaves only the lambda. The step would then still be
    // 0, and this check stops the test.
    ASSERT_GE(step, 1);
    test::GameDevice game(dir.Path());
    // With a step of 10 the clock stands 31 minutes later: three whole steps take stage 1 to 4,
    // and the one minute over is the progress of 1 expected below.
    game->GetClock().SetFixed(kT0 + minutes{3 * step + 1});
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    game.Run(1);
    auto pots = game->FindObjectsOfType<PlantPotScript>(true);
    ASSERT_EQ(pots.size(), 1u);
    PlantPotScript& pot = *pots[0];
    EXPECT_EQ(pot.FruitID, 0);
    EXPECT_EQ(pot.MaxHarvests, 3);
    EXPECT_EQ(pot.GrowingStage, 4) << "three missed steps replayed";
    EXPECT_EQ(pot.GrowthProgress, 1);
    EXPECT_TRUE(StageShown(pot, 4));
    EXPECT_TRUE(pot.Growing());
}

TEST(FarmPots, AVisitorPlantsInTheHostsPotAndSeesTheSameStageAndColours) {
    test::TempDir dir;
    test::NetworkGame net(dir.Path());
    test::GameDevice& host = net.AddHost();
    test::GameDevice& visitor = net.AddVisitor("visitor");
    net.StepAll(3);
    net.StartGame();
    net.StepAll(3);
    ASSERT_EQ(net.SpawnPlayers(), 2);
    net.StepAll(10);
    // The end of loading sends each player to the spawn point, empty-handed: play after it.
    for (int i = 0; i < 600 && !(host.Game()->GameDoneLoading && visitor.Game()->GameDoneLoading); ++i)
        net.StepAll();
    net.StepAll(40);
    uint64_t id = host.With([&] {
        GameObject* g = host->Instantiate("LargePlantPot", {12, 0, -6}, Quaternion::Identity());
        auto* identity = g->GetComponent<NetworkObject>();
        identity->Spawn();
        return identity->NetworkObjectId();
    });
    net.StepAll(5);
    // Spawned objects share one id across devices, so the same id finds the host's copy on device
    // 0 and the visitor's on device 1.
    auto potOn = [&](size_t device) {
        NetworkObject* o = net.Manager(device).FindSpawnedObject(id);
        return o ? o->gameObject().GetComponent<PlantPotScript>() : nullptr;
    };
    PlantPotScript* mine = potOn(0);
    PlantPotScript* theirs = potOn(1);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);

    // The visitor stands at the pot with a packet of fruit 0 in hand.
    ASSERT_TRUE(net.PutPlayer(1, {10, 1, -6}));
    // The steps after the pickup let the host learn what the visitor carries before a planting
    // request arrives.
    auto carrySeed = [&](int fruit) {
        visitor.With([&] { visitor.Player()->Hand()->PickUpItem(ItemsHandler::kSeedPacket, fruit, std::nullopt, false); });
        net.StepAll(6);
    };
    carrySeed(0);
    visitor.With([&] {
        EXPECT_FALSE(theirs->GrowingStage.Set(3)) << "only the host writes the stage";
        theirs->PlantSeedNetworked(0);
    });
    net.StepAll(5);
    EXPECT_EQ(visitor.Player()->Hand()->EquippedItem, PlayerHand::kEmptyHand) << "the host took the planted packet";
    EXPECT_EQ(mine->GrowingStage, 1);
    EXPECT_EQ(theirs->GrowingStage, 1);
    EXPECT_EQ(theirs->FruitID, 0);
    EXPECT_TRUE(StageShown(*theirs, 1));
    visitor.With([&] {
        ItemsHandler* items = ItemsHandler::Instance();
        EXPECT_EQ(theirs->AllLeaves[0]->GetMaterial(), items->FruitLeafColor[0]);
        EXPECT_EQ(theirs->AllWoods[2]->GetMaterial(), items->FruitWoodColor[0]);
    });
    EXPECT_FALSE(theirs->Growing()) << "a visitor runs no growth timer";

    // A different fruit is used so that a wrongly accepted planting would show as FruitID 1.
    carrySeed(1);
    visitor.With([&] { theirs->PlantSeedNetworked(1); });
    net.StepAll(5);
    EXPECT_EQ(mine->FruitID, 0) << "a second planting into a growing pot is refused";
    EXPECT_EQ(visitor.Player()->Hand()->EquippedItem, ItemsHandler::kSeedPacket) << "the refused packet stays";

    // One-minute steps keep the run short.
    host.With([&] {
        ItemsHandler::Instance()->GrowthTimeMinutes[0] = 1;
        mine->TimeChange = 1;
    });
    // 248 steps of a quarter second make 62 seconds: past one growth step but short of a second,
    // so the stage moves from 1 to 2 only.
    net.StepAll(240 + 8, 0.25f);
    EXPECT_EQ(mine->GrowingStage, 2);
    EXPECT_EQ(theirs->GrowingStage, 2);
    EXPECT_TRUE(StageShown(*theirs, 2));

    // Fruit hung in a network game are network objects beside their spots, one per spot.
    std::vector<uint64_t> hung;
    host.With([&] {
        for (int i = 0; i < 2; ++i) {
            mine->SpawnFruit();
            ASSERT_TRUE(mine->GrownFruit);
            // GrownFruit is read right after each spawn, and the order of the ids is what later
            // pairs fruit i with spot i.
            hung.push_back(mine->GrownFruit->GetComponent<NetworkObject>()->NetworkObjectId());
        }
    });
    // Catches an ASSERT that ended the lambda early, before hung[1] is read below.
    ASSERT_EQ(hung.size(), 2u);
    net.StepAll(5);
    Vector3 spots[2] = {mine->FruitGrowingSpots[0]->transform().Position(),
                        mine->FruitGrowingSpots[1]->transform().Position()};
    for (size_t i = 0; i < 2; ++i) {
        NetworkObject* there = net.Manager(1).FindSpawnedObject(hung[i]);
        ASSERT_NE(there, nullptr) << "fruit " << i << " reached the visitor";
        NetworkObject* here = net.Manager(0).FindSpawnedObject(hung[i]);
        EXPECT_NEAR((here->transform().Position() - spots[i]).Magnitude(), 0, 0.05f) << "host fruit " << i;
        Vector3 spotThere = theirs->FruitGrowingSpots[i]->transform().Position();
        // The visitor's copy follows the host's pose a frame or so behind.
        EXPECT_NEAR((there->transform().Position() - spotThere).Magnitude(), 0, 0.1f) << "fruit " << i;
    }
}

} // namespace
} // namespace bramble
