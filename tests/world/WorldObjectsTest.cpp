/*
 * Runs the island's launch pad, lasers, breakable stone, meteor and laser eyes in whole games and
 * checks what the player ends up with, alone or with a visitor. The tests place or find objects
 * inside With, advance the game by chosen steps, then read the state. Objects that vanish during a
 * run are held by a Ref, which turns false once they are gone, and their positions are copied
 * beforehand for the checks that follow. In the network tests, stones and meteors are settled on
 * the host, and the visitor's device is checked for the same result.
 */
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/ParticleBurst.h"
#include "events/EventGame.h"
#include "farming/ItemScript.h"
#include "player/PlayerAbilities.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "prompts/BlankPopupScript.h"
#include "content/IslandScene.h"
#include "world/BreakableStoneScript.h"
#include "world/LazerScript.h"
#include "world/MeteorAltars.h"
#include "world/MeteorScript1.h"
#include <fstream>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

// The default wall is 1 thick along x, so its near face lies half a unit before the given point: a
// wall at 12 is met at 11.5.
GameObject* Wall(Device& d, Vector3 at, Vector3 size = {1, 4, 4}) {
    GameObject* w = d.CreateObject("TestWall");
    w->transform().SetPosition(at);
    w->AddComponent<BoxCollider>()->SetSize(size);
    return w;
}

// A laser high over the sea pointing along +x, where nothing else is in the way.
LazerScript* Laser(Device& d, Vector3 at, Vector3 towards) {
    GameObject* g = d.CreateObject("TestLaser");
    g->transform().SetPosition(at);
    // The two points must differ, since their difference is the direction of the beam.
    g->transform().SetRotation(Quaternion::LookRotation(towards - at));
    auto* laser = g->AddComponent<LazerScript>();
    // These fields are filled in the same call that adds the component, before the game steps
    // again. The end object itself, trainInstance, is read by the tests only after a run.
    laser->lineRenderer = g->AddComponent<LineRenderer>();
    laser->trainPrefab = "LaserEnd";
    return laser;
}

TEST(WorldObjectsTest, LaunchPadThrowsThePlayerUp) {
    TempDir dir;
    EventGame g(dir.Path(), Utc(2026, 5, 1, 12, 1));
    ASSERT_TRUE(g.Start());
    GameDevice& d = *g.game;
    PlayerHandler* player = d.Player();
    Vector3 pad = IslandPlaces::kLaunchPad;
    d.With([&] { player->transform().SetPosition(pad + Vector3{0, 1.5f, 0}); });
    float highest = 0;
    // Steps frame by frame for 1.5 s and keeps the greatest height, because the player may already
    // be falling again when the loop ends. The start is 1.5 above the pad, so passing the mark of
    // 8 takes a real throw.
    for (int i = 0; i < 90; ++i) {
        g.Run(1.0 / 60, 1.0 / 60);
        highest = std::max(highest, player->transform().Position().y);
    }
    EXPECT_GT(highest, pad.y + 8) << "thrown well above the pad";
}

TEST(WorldObjectsTest, BeamStopsAtTheFirstWallWithinReach) {
    TempDir dir;
    EventGame g(dir.Path(), Utc(2026, 5, 1, 12, 1));
    ASSERT_TRUE(g.Start());
    Device& d = g.game->device();
    GameDevice& game = *g.game;
    const Vector3 from{0, 40, -150};
    struct Case {
        const char* what;
        std::vector<float> walls; // distances of walls (1 thick) along the beam
        // Distance from the laser to the end of its beam, whose reach is 50. A wall at 50 has its
        // face at 49.5 and is hit; one at 55 has its face at 54.5, and the beam ends in the air at
        // 50.
        float end;
        bool endObject;
    };
    const Case cases[] = {
        {"nothing in reach", {}, 50, false},
        {"a wall beyond reach", {55}, 50, false},
        {"the nearer of two walls", {30, 12}, 11.5f, true},
        {"a wall just inside reach", {50}, 49.5f, true},
    };
    // The case with two walls creates the farther one first, so a beam that took the first wall
    // made would end at 29.5 instead of 11.5.
    for (const Case& c : cases) {
        std::vector<GameObject*> made;
        LazerScript* laser = nullptr;
        game.With([&] {
            for (float at : c.walls)
                made.push_back(Wall(d, from + Vector3{at, 0, 0}));
            laser = Laser(d, from, from + Vector3{1, 0, 0});
        });
        // Two steps of 0.05 s, so the new laser has been updated before its beam is read.
        g.Run(0.1, 0.05);
        EXPECT_NEAR((laser->BeamEnd() - from).Magnitude(), c.end, 0.05f) << c.what;
        // Fatal, because the next line reads the second point.
        ASSERT_EQ(laser->lineRenderer->positions.size(), 2u);
        EXPECT_NEAR(laser->lineRenderer->positions[1].x, laser->BeamEnd().x, 1e-4f) << c.what;
        // The end object must exist even when nothing is hit; a miss only switches it off.
        ASSERT_TRUE(laser->trainInstance) << c.what;
        EXPECT_EQ(laser->trainInstance->ActiveSelf(), c.endObject) << c.what;
        // Each case uses the same line, so what is left would block the next beam. The end object
        // is reached through the laser and goes before it.
        game.With([&] {
            d.Destroy(laser->trainInstance.Get());
            d.Destroy(&laser->gameObject());
            for (GameObject* w : made)
                d.Destroy(w);
        });
        // One step between destroying the old walls and placing the next ones.
        g.Run(0.05, 0.05);
    }
}

TEST(WorldObjectsTest, IslandLaserMeetsItsCliff) {
    TempDir dir;
    EventGame g(dir.Path(), Utc(2026, 5, 1, 12, 1));
    ASSERT_TRUE(g.Start());
    // No test laser is made here, so the search finds the one that belongs to the island.
    LazerScript* laser = g.game->device().FindObjectOfType<LazerScript>();
    ASSERT_TRUE(laser);
    ASSERT_TRUE(laser->trainInstance && laser->trainInstance->ActiveSelf());
    EXPECT_NEAR(laser->BeamEnd().x, -12.25f, 0.1f) << "the face of the cliff block";
}

// World items lying within `radius` of a point (everywhere when no point is given).
int WorldItems(Device& d, std::optional<Vector3> near = std::nullopt, float radius = 4) {
    // The distance must be less than the radius, so an item exactly on it is left out.
    int n = 0;
    for (ItemScript* item : d.FindObjectsOfType<ItemScript>())
        if (!near || (item->transform().Position() - *near).Magnitude() < radius) ++n;
    return n;
}

// Gives null when the stone is no longer there, so it can be used without a check only while the
// stone stands.
BreakableStoneScript* IslandStone(Device& d) {
    GameObject* g = d.Find("WorldObjects/BreakableStoneCliff");
    return g ? g->GetComponent<BreakableStoneScript>() : nullptr;
}

TEST(WorldObjectsTest, StoneUnderTheBeamReddensThenBurstsAndGoes) {
    TempDir dir;
    EventGame g(dir.Path(), Utc(2026, 5, 1, 12, 1));
    ASSERT_TRUE(g.Start());
    Device& d = g.game->device();
    GameDevice& game = *g.game;
    BreakableStoneScript* stone = IslandStone(d);
    ASSERT_TRUE(stone);
    // The plain stone pointer may be used only while this Ref holds; the test goes on after the
    // stone is destroyed.
    Ref<GameObject> stoneObject = &stone->gameObject();
    Color original = stone->originalColor;
    Vector3 at = stone->transform().Position();
    LazerScript* laser = nullptr;
    game.With([&] { laser = Laser(d, at + Vector3{0, 0, -4}, at); });

    g.Run(1.0, 0.05);
    // The timer gains 0.5 for each second in the beam: 1 s gives 0.5, 2 s give 1.0, and the 4 s at
    // which the stone goes give 2.0.
    EXPECT_NEAR(stone->timer, 0.5f, 0.03f);
    // Out of the beam for a while: the wear stays where it was.
    game.With([&] { laser->gameObject().SetActive(false); laser->trainInstance->SetActive(false); });
    // A full second out of the beam would bring the timer to 1.0 if the wear went on, far outside
    // the tolerance.
    g.Run(1.0, 0.05);
    EXPECT_NEAR(stone->timer, 0.5f, 0.03f) << "damage is never undone, nor added out of the beam";
    Color half = stone->objectRenderer->GetMaterial()->color;
    // At a timer of 0.5 the colour is halfway to red: an original red of 0.4 would show as 0.7. At
    // 1.0 it is fully red.
    EXPECT_NEAR(half.r, (original.r + 1) / 2, 0.03f);
    // Only the laser is switched on again; it has to bring its end object back by itself.
    game.With([&] { laser->gameObject().SetActive(true); });
    // Waiting for the contact first keeps these steps out of the second measured next. It gives up
    // after 10 steps, or 0.5 s.
    for (int i = 0; i < 10 && !stone->isCollidingWithLaser; ++i)
        g.Run(0.05, 0.05); // the end object touches the stone again at the next physics step

    g.Run(1.0, 0.05); // two seconds of beam in all
    EXPECT_NEAR(stone->timer, 1.0f, 0.03f);
    Color red = stone->objectRenderer->GetMaterial()->color;
    EXPECT_NEAR(red.r, 1, 0.05f);
    EXPECT_NEAR(red.g, 0, 0.05f);
    EXPECT_FALSE(stone->particlesTriggered);
    EXPECT_TRUE(stoneObject);

    // With the 2 s before, this makes 3.85 s of beam, just past the dust at 3.8 s and short of the
    // end at 4 s. The next 0.3 s passes that too.
    g.Run(1.85, 0.05);
    EXPECT_TRUE(stone->particlesTriggered) << "the dust comes at 3.8 s";
    EXPECT_TRUE(stoneObject);
    g.Run(0.3, 0.05);
    EXPECT_FALSE(stoneObject) << "gone at 4 s";
    // From here on only the copied position is used, as the stone is gone.
    EXPECT_EQ(WorldItems(d, at, 3), 1) << "what it hid is left where it stood";
    EXPECT_TRUE(d.Find("StoneDust") || d.FindObjectOfType<ParticleBurst>()) << "the burst plays";
}


TEST(WorldObjectsTest, AltarCallsTheMeteorWhichLandsLeavesLootAndGoes) {
    TempDir dir;
    EventGame g(dir.Path(), Utc(2026, 5, 1, 12, 1));
    ASSERT_TRUE(g.Start());
    GameDevice& game = *g.game;
    Device& d = game.device();
    // A fixed seed makes the random draws repeat from run to run.
    d.GetRandom().Seed(7);
    MeteorAltars* altars = game.Player()->GetComponent<MeteorAltars>();
    ASSERT_TRUE(altars && altars->NormalAltar && altars->CooldownAltar);

    game.With([&] {
        game.Player()->Hand()->PickUpItem(ItemsHandler::kMeteorOffering, 0, std::nullopt, false);
        auto* popup = d.CreateObject("TestAltarPanel")->AddComponent<BlankPopupScript>();
        // Function, altar and the offering in the hand must all be in place before the click.
        popup->Function = BlankPopupScript::kMeteorAltar;
        popup->AssociatedAltar = g.Events();
        popup->ClickBlankpopup();
    });
    g.Run(0.5);
    EXPECT_EQ(game.Player()->Hand()->EquippedItem, PlayerHand::kEmptyHand) << "the offering is taken";
    Ref<MeteorScript1> meteor = d.FindObjectOfType<MeteorScript1>();
    ASSERT_TRUE(meteor);
    EXPECT_TRUE(altars->CooldownAltar->ActiveSelf());
    EXPECT_FALSE(altars->NormalAltar->ActiveSelf());
    // The meteor's own transform already stands at the landing place while its Rock child is still
    // in the sky, so this can be read during the fall.
    const Vector3 landing = meteor->transform().Position();
    // Items already lying there are counted first and taken off later, so only the meteor's loot
    // is measured.
    int before = WorldItems(d, landing);

    // With the 0.5 s above this comes to 32.55 s, half a second short of the landing at 33.05 s.
    // The next 1.5 s goes past it, to 34.05 s.
    g.Run(30 + 3.05 - 1);
    EXPECT_EQ(WorldItems(d, landing), before) << "still falling";
    g.Run(1.5);
    int loot = WorldItems(d, landing) - before;
    EXPECT_GE(loot, 1);
    EXPECT_LE(loot, int(meteor->LootSpawnSpots.size()));

    // Ends at 942.05 s, one second before the meteor's leaving at 33.05 + 910 = 943.05 s; the 3 s
    // after that go past it.
    g.Run(900 + 10 - 2, 1.0);
    EXPECT_TRUE(meteor) << "stays its fifteen minutes";
    g.Run(3);
    EXPECT_FALSE(meteor);
    EXPECT_FALSE(altars->CooldownAltar->ActiveSelf());
    EXPECT_TRUE(altars->NormalAltar->ActiveSelf());
    EXPECT_EQ(WorldItems(d, landing) - before, loot) << "the loot stays for the players";
}

TEST(WorldObjectsTest, VisitorSeesTheStoneBurstAndTheMeteorsLoot) {
    TempDir dir;
    NetworkGame net(dir.Path());
    GameDevice& host = net.AddHost();
    GameDevice& visitor = net.AddVisitor("visitor");
    // The host has played before: on a first start the tutorial would hold its events back.
    std::ofstream(host.SaveFile()) << R"({"savedObjects": []})";
    // Must come after the save file is written, or the host would start as if for the first time.
    ASSERT_TRUE(net.PlayTogether());

    Ref<GameObject> onHost, onVisitor;
    host.With([&] { onHost = &IslandStone(host.device())->gameObject(); });
    visitor.With([&] { onVisitor = &IslandStone(visitor.device())->gameObject(); });
    ASSERT_TRUE(onHost && onVisitor);
    const Vector3 stoneAt = onHost->transform().Position();
    // Only the host's laser shines: the visitor's copy is removed by the host's despawn.
    host.With([&] {
        Vector3 at = onHost->transform().Position();
        Laser(host.device(), at + Vector3{0, 0, -4}, at);
    });
    // At most 100 steps of 0.05 s, or 5 s, which is more than the 4 s the stone lasts. Ends early
    // once the visitor's copy is gone.
    for (int i = 0; i < 20 * 5 && onVisitor; ++i)
        net.StepAll(1, 0.05f);
    EXPECT_FALSE(onHost);
    EXPECT_FALSE(onVisitor) << "the burst reaches the visitor";
    // A few more steps, as the hidden item may reach the visitor later than the stone's removal.
    net.StepAll(6);
    EXPECT_EQ(visitor.With([&] { return WorldItems(visitor.device(), stoneAt, 3); }), 1)
        << "the visitor finds what the stone hid";

    Vector3 landing;
    host.With([&] {
        host.device().GetRandom().Seed(3);
        // The event is started directly on the host, with no altar or offering.
        host.device().GetInstance<EventManager>()->StartMeterEvent();
        landing = host.device().FindObjectOfType<MeteorScript1>()->transform().Position();
    });
    int before = visitor.With([&] { return WorldItems(visitor.device(), landing); });
    // 140 steps of 0.25 s make 35 s, enough for the landing at about 33 s.
    for (int i = 0; i < 35 * 4; ++i)
        net.StepAll(1, 0.25f);
    int hostLoot = host.With([&] { return WorldItems(host.device(), landing); });
    int visitorLoot = visitor.With([&] { return WorldItems(visitor.device(), landing); });
    EXPECT_GT(visitorLoot, before) << "the meteor's loot is spawned for everyone";
    // Equal counts show that no loot was lost on the way to the visitor or doubled there.
    EXPECT_EQ(visitorLoot, hostLoot);
}

// Where a meteor's rock stands on a device, if that device has the meteor.
std::optional<Vector3> MeteorRock(GameDevice& game) {
    // The return type is spelled out because the two returns differ in type. No meteor and a
    // meteor without a Rock child both give nullopt.
    return game.With([&]() -> std::optional<Vector3> {
        MeteorScript1* meteor = game->FindObjectOfType<MeteorScript1>();
        Transform* rock = meteor ? meteor->transform().Find("Rock") : nullptr;
        if (!rock) return std::nullopt;
        return rock->Position();
    });
}

TEST(WorldObjectsTest, VisitorsSeeTheHostsMeteorFallLandAndGo) {
    TempDir dir;
    AloneOrVisiting game;
    ASSERT_TRUE(game.Start(dir.Path(), true, Utc(2026, 5, 1, 12, 1)));
    GameDevice& host = *game.host;
    GameDevice& visitor = *game.user;
    NetworkGame& net = *game.net;
    // The host may not have its event manager yet after the start, and the next line uses it
    // unchecked. Waits for at most 600 steps.
    for (int i = 0; i < 600 && !host.With([&] { return host->GetInstance<EventManager>(); }); ++i)
        net.StepAll();
    host.With([&] { host->GetInstance<EventManager>()->StartMeterEvent(); });
    net.StepAll(10);
    std::optional<Vector3> falling = MeteorRock(visitor);
    ASSERT_TRUE(falling) << "the visitor has the host's meteor";
    EXPECT_GT(falling->y, 40) << "high in the sky while it falls";
    MeteorAltars* altars = visitor.Player()->GetComponent<MeteorAltars>();
    EXPECT_TRUE(altars->CooldownAltar->ActiveSelf()) << "the visitor's altar cools down too";

    // 144 steps of 0.25 s make 36 s, past the end of the fall.
    for (int i = 0; i < 36 * 4; ++i)
        net.StepAll(1, 0.25f);
    std::optional<Vector3> onHost = MeteorRock(host), landed = MeteorRock(visitor);
    ASSERT_TRUE(onHost && landed);
    EXPECT_LT(landed->y, 5) << "landed";
    EXPECT_NEAR((*landed - *onHost).Magnitude(), 0, 0.1f) << "where the host's landed";

    // Fifteen minutes and the leaving, in game time however the frames are cut.
    double leaveBy = host->GetTime().time + 900 + 10 + 5;
    while (host->GetTime().time < leaveBy)
        net.StepAll(1, 1.0f);
    EXPECT_FALSE(MeteorRock(host));
    EXPECT_FALSE(MeteorRock(visitor)) << "gone for everyone";
    EXPECT_TRUE(altars->NormalAltar->ActiveSelf());
}

// Puts the local player of a device in front of the island's cliff stone, looking at it.
void FaceTheStone(GameDevice& game, NetworkGame* net, size_t index) {
    Vector3 stone = game.With([&] { return IslandStone(game.device())->transform().Position(); });
    // Stands 2.2 units from the stone on its -z side, just above the ground there. The identity
    // rotation below looks along +z, straight at it.
    Vector3 at{stone.x, IslandHeight(stone.x, stone.z - 2.2f) + 0.1f, stone.z - 2.2f};
    if (net) {
        // A failure here leaves only this helper, and the calling test goes on. The index matters
        // only in a network game.
        ASSERT_TRUE(net->PutPlayer(index, at));
    } else {
        game.With([&] { game.Player()->transform().SetPosition(at); });
    }
    game.With([&] { game.Player()->transform().SetRotation(Quaternion::Identity()); });
}

TEST(WorldObjectsTest, LaserEyesWearStonesDownLikeTheLaser) {
    struct Case {
        const char* what;
        bool networked;
        // Eyes wear the stone at 0.5 a second, and it goes at 2.0: 5 s would give 2.5 and burst
        // it, while 1 s gives 0.5 and leaves it standing.
        float eyesSeconds;
        bool bursts;
    };
    const Case cases[] = {
        {"alone, long enough", false, 5, true},
        {"alone, a second only", false, 1, false},
        {"a visitor's eyes", true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        AloneOrVisiting game;
        ASSERT_TRUE(game.Start(dir.Path(), c.networked, Utc(2026, 5, 1, 12, 1)));
        GameDevice* user = game.user;
        GameDevice* host = game.host;
        auto run = [&](double seconds) { game.Run(seconds, 0.05f); };
        FaceTheStone(*user, game.net.get(), 1);
        // The host's stone is the one judged even when the eyes are the visitor's, so the wear has
        // to reach the host.
        Ref<GameObject> stone = host->With([&] { return &IslandStone(host->device())->gameObject(); });
        PlayerAbilities* eyes = user->Player()->GetComponent<PlayerAbilities>();
        user->With([&] { eyes->ShowLazerEyes(true); });
        run(c.eyesSeconds);
        user->With([&] { eyes->ShowLazerEyes(false); });
        // Were the wear to go on after the eyes close, these 2 s would add 1.0 to the timer, ten
        // times the tolerance below.
        run(2);
        EXPECT_EQ(!stone, c.bursts);
        if (stone) EXPECT_NEAR(stone->GetComponent<BreakableStoneScript>()->timer, c.eyesSeconds * 0.5f, 0.1f)
            << "worn while the eyes shone, and no longer";
    }
}

} // namespace
} // namespace bramble
