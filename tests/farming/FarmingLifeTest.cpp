/*
 * Follows fruit from plant to seed: a wild plant's growth, ripening and rotting, the golden draw,
 * the look of a seed packet, and crates that give packets. The plant tests run on LonePlant, a
 * bare catalogue with one plant, where random draws are queued and game time is stepped by hand,
 * so each stage falls at a known moment. The crate test loads the full game twice on one folder to
 * see what is remembered between games.
 */
#include "content/ItemTemplates.h"
#include "engine/render/Outline.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "farming/OldCrateHandler.h"
#include "farming/PlantScript.h"
#include "farming/SeedPacketScript.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// The catalogue and one wild plant, with nothing else drawing from the random source.
struct LonePlant {
    // Has to be declared before game, which is built from its path. Members are destroyed in
    // reverse order, so the folder also outlives the game.
    test::TempDir dir;
    test::GameDevice game{dir.Path()};
    PlantScript* plant = nullptr;

    // The fruit and growth time are set in the same call that adds the plant, so no frame is
    // stepped in between with other values.
    explicit LonePlant(int fruit = 0, int growthTime = 60) {
        game.With([&] {
            ASSERT_TRUE(AddItemCatalogue(game.device()));
            GameObject* spot = game->CreateObject("FruitSpot");
            spot->transform().SetPosition({3, 1, 3});
            plant = spot->AddComponent<PlantScript>();
            plant->FruitToSpawn = fruit;
            plant->GrowthTime = growthTime;
        });
    }
    float Scale() const {
        // Without a growing model the result is -1, which no expected scale can match, so a
        // missing model fails the comparison instead of crashing.
        return plant->GrowingFruit ? plant->GrowingFruit->transform().LocalScale().x : -1.0f;
    }
    // Steps until the condition holds; false after the time limit.
    bool Until(const std::function<bool()>& done, double seconds) {
        // The limit is in game time, stepped by a quarter second. The condition is tried before
        // each step and once more after the last, so a change made by the final step still counts.
        double until = game->GetTime().time + seconds;
        while (game->GetTime().time < until) {
            if (done()) return true;
            game.Step(1, 0.25f);
        }
        return done();
    }
};

TEST(WildPlant, GrowsInScaleStepsRipensGoldenByTheDrawRotsAndStartsOver) {
    LonePlant p;
    p.game->GetRandom().QueueDraws({0.0, 0.0}); // head start 0, then the golden draw: 1 of 999
    ASSERT_TRUE(p.Until([&] { return bool(p.plant->GrowingFruit); }, 3));
    double t0 = p.game->GetTime().time;
    float full = 0;
    // The full size is read after the model has been through two steps, and the expected scales
    // below are fractions of it.
    p.game.Step(2, 0.25f);
    full = p.plant->MaxScale;
    ASSERT_GT(full, 0);
    struct Mark {
        double at;
        float fraction;
    };
    // Growth goes in steps, not smoothly. With 60 s to ripen, the model has no size at 5 s, a
    // sixth at 15 s, a third at 25 s, half at 35 s, and is full from 45 s on.
    for (Mark m :
         {Mark{5, 0}, Mark{15, 1.0f / 6}, Mark{25, 1.0f / 3}, Mark{35, 0.5f}, Mark{45, 1}, Mark{58, 1}}) {
        // Run takes a duration, so the time already passed is subtracted; each mark is then
        // counted from t0 and rounding in one step does not build up.
        p.game.Run(t0 + m.at - p.game->GetTime().time);
        EXPECT_NEAR(p.Scale(), full * m.fraction, 1e-4) << "at " << m.at << " s";
    }
    // Goes from 58 s to about 62 s, past the moment of ripening. The growing model must then be
    // gone and the fruit hang as a child of the plant.
    p.game.Run(4);
    GameObject* fruit = p.plant->HangingFruit();
    ASSERT_NE(fruit, nullptr) << "ripe 60 s after the model was made";
    EXPECT_FALSE(p.plant->GrowingFruit);
    EXPECT_EQ(&fruit->transform().Parent()->gameObject(), &p.plant->gameObject());
    auto* item = fruit->GetComponent<ItemScript>();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Rotting());
    EXPECT_TRUE(item->Isgold);
    EXPECT_TRUE(fruit->GetComponent<GoldenFruitHandler>()->LooksGolden());
    auto* outline = fruit->GetComponent<Outline>();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->width, 4.0f);
    EXPECT_EQ(outline->mode, OutlineMode::VisibleOnly);
    EXPECT_EQ(fruit->GetComponent<GoldenFruitHandler>()->GoldSurface->GetMaterial()->name, "GoldFruit");
    EXPECT_TRUE(p.game->GetLog().Contains("A GOLDEN fruit has spawned!!!"));
    EXPECT_TRUE(p.game->GetLog().Contains("A fruit has spawned"));

    // Nobody takes it: it rots after its RotTime and a new model starts about a second later.
    Ref<GameObject> hanging = fruit;
    int rot = item->RotTime;
    p.game.Run(rot - 2);
    EXPECT_TRUE(hanging) << "still there before its RotTime";
    ASSERT_TRUE(p.Until([&] { return !hanging; }, 4));
    EXPECT_FALSE(p.plant->GrowingFruit);
    ASSERT_TRUE(p.Until([&] { return bool(p.plant->GrowingFruit); }, 2.5));
    EXPECT_EQ(p.plant->GrowthProgress, 0) << "later cycles start from nothing";
}

TEST(WildPlant, AnOrdinaryDrawGivesAPlainFruitAndTakingItRestartsThePlant) {
    LonePlant p(4, 20);
    // The second draw decides on gold: 0.5 * 999 falls on 499, far from the winning 0.
    p.game->GetRandom().QueueDraws({0.0, 0.5});
    ASSERT_TRUE(p.Until([&] { return p.plant->HangingFruit() != nullptr; }, 40));
    GameObject* fruit = p.plant->HangingFruit();
    p.game.Step(2);
    EXPECT_FALSE(fruit->GetComponent<ItemScript>()->Isgold);
    EXPECT_EQ(fruit->GetComponent<Outline>(), nullptr);
    // Destroying the fruit plays the part of someone taking it. The plant has to notice that
    // nothing hangs there and start a new model.
    p.game.With([&] { p.game->Destroy(fruit); });
    ASSERT_TRUE(p.Until([&] { return bool(p.plant->GrowingFruit); }, 3));
}

TEST(WildPlant, TheGoldenDrawIsOneIn999FromTheDeviceRandomSource) {
    test::TempDir dir;
    Device d(test::QuietOptions(dir.Path()));
    // Each draw is scaled to an integer from 0 to 998, and only 0 is golden. 0.0011 * 999 is about
    // 1.1, which gives 1, the closest miss; 0.9999 gives 998, the top of the range.
    d.GetRandom().QueueDraws({0.0, 0.0011, 0.5, 0.9999});
    EXPECT_TRUE(PlantScript::DrawGolden(d));
    EXPECT_FALSE(PlantScript::DrawGolden(d)) << "the second integer of 999 is not golden";
    EXPECT_FALSE(PlantScript::DrawGolden(d));
    EXPECT_FALSE(PlantScript::DrawGolden(d));
}

TEST(SeedPacket, RedrawsBodyAndBothIconsWhenItsFruitChanges) {
    LonePlant p;
    p.game.With([&] {
        ItemsHandler* items = ItemsHandler::Instance();
        GameObject* packet = p.game->Instantiate(items->ItemPrefabs[ItemsHandler::kSeedPacket]);
        ASSERT_NE(packet, nullptr);
        auto* seed = packet->GetComponent<SeedPacketScript>();
        // The first fruit is followed by two steps, so that the new packet can start up. The later
        // changes are checked with no step between, so the redraw must happen within Set itself.
        seed->seedfruitID.Set(3);
        p.game.Step(2);
        EXPECT_EQ(seed->SelfColor->GetMaterial(), items->SeedPackMaterial[3]);
        ASSERT_EQ(seed->IconDisplaySpots.size(), 2u);
        seed->seedfruitID.Set(12);
        EXPECT_EQ(seed->SelfColor->GetMaterial(), items->SeedPackMaterial[12]);
        for (auto& spot : seed->IconDisplaySpots)
            EXPECT_EQ(spot->sprite.texture, items->ItemIcon[12].texture);
        // Guards the loop above: if fruits 3 and 12 shared an icon, it would pass without any
        // redraw.
        EXPECT_NE(items->ItemIcon[12].texture, items->ItemIcon[3].texture);
        seed->seedfruitID.Set(9999);
        EXPECT_EQ(seed->SelfColor->GetMaterial(), items->SeedPackMaterial[12])
            << "an unknown fruit keeps the look";
        EXPECT_TRUE(p.game->GetLog().Contains("unknown fruit id 9999"));
    });
}

TEST(OldCrate, GivesItsPacketAndIsRememberedUnlessItIsCrate1000) {
    test::TempDir dir;
    // Collects the fruit ids of the packets lying within 1.5 units of a spot, so packets from the
    // other crate are left out.
    auto seedsAt = [](test::GameDevice& g, Vector3 near) {
        std::vector<int> seeds;
        for (auto* s : g->FindObjectsOfType<SeedPacketScript>())
            if ((s->transform().Position() - near).Magnitude() < 1.5f) seeds.push_back(s->seedfruitID);
        return seeds;
    };
    {
        test::GameDevice game(dir.Path());
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        GameObject* remembered = game->Find("OldCrateBeach");
        GameObject* refilled = game->Find("OldCrateDock");
        ASSERT_TRUE(remembered && refilled);
        auto* a = remembered->GetComponent<OldCrateHandler>();
        auto* b = refilled->GetComponent<OldCrateHandler>();
        EXPECT_EQ(b->CrateID, 1000);
        Vector3 at = remembered->transform().Position();
        // Position and seed are read before opening, since the remembered crate no longer exists
        // afterwards.
        int stored = a->StoredSeed;
        game.With([&] {
            a->OpenCrate();
            b->OpenCrate();
        });
        game.Step(2);
        EXPECT_EQ(seedsAt(game, at), std::vector<int>{stored});
        // The preference key ends in the crate's id, here 1. Crate 1000 writes no such mark, so
        // its value stays at the default 0.
        EXPECT_EQ(game->Prefs().GetInt("CrateOpened1"), 1);
        EXPECT_EQ(game->Prefs().GetInt("CrateOpened1000", 0), 0);
        EXPECT_EQ(game->Find("OldCrateBeach"), nullptr);
    }
    // Starts on the same folder after the first game has closed, so what it knows of the crates
    // comes from there.
    test::GameDevice again(dir.Path());
    again.Start();
    ASSERT_TRUE(again.UntilPlaying());
    EXPECT_EQ(again->Find("OldCrateBeach"), nullptr) << "opened for good";
    EXPECT_NE(again->Find("OldCrateDock"), nullptr) << "crate 1000 is back every game";
    // A crate nobody opened must still be present, which shows that the missing one is gone
    // because it was opened.
    EXPECT_NE(again->Find("OldCrateHill"), nullptr);
}

} // namespace
} // namespace bramble
