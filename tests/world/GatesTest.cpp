// Garage doors, key doors, lever bridges and zone gates: what a player sees of them alone and in a
// network game, and what survives a save or a restart.
#include "content/GateContent.h"
#include "content/IslandScene.h"
#include "economy/TimedEventScreen.h"
#include "economy/ZoneGateHandler.h"
#include "economy/ZoneGateScreen.h"
#include "engine/animation/Animator.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "farming/ItemScript.h"
#include "events/EventGame.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "prompts/BlankPopupScript.h"
#include "prompts/BlankProximityDetector.h"
#include "prompts/LeverPopupScript.h"
#include "world/BridgeScript.h"
#include "world/CaveLift.h"
#include "world/GarageDoorScript.h"
#include "world/KeyDoorScript.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

// Start time handed to StartGame and to each AloneOrVisiting game below; the garage test's
// NetworkGame is built without it.
const TimePoint kQuiet = QuietTime();

// A single-player game in a data folder, started with its events switched on.
std::unique_ptr<EventGame> StartGame(const std::filesystem::path& dir) {
    auto g = std::make_unique<EventGame>(dir, kQuiet);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. A
    // failed start is recorded and the game is still handed back.
    EXPECT_TRUE(g->Start());
    return g;
}

// With spawn set, the garage is also announced on the network, which is how a visitor gets its
// copy. Without it the garage exists on this device alone.
GarageDoorScript* PlaceGarage(GameDevice& game, bool spawn) {
    return game.With([&] {
        GameObject* garage = game->Instantiate("Garage", {16, 0.2f, 4}, Quaternion::Identity());
        if (spawn) garage->GetComponent<NetworkObject>()->Spawn();
        return garage->GetComponent<GarageDoorScript>();
    });
}

// Presses the garage door's prompt panel on this device, as the player does.
void PressGarageDoor(GameDevice& game, GarageDoorScript* door) {
    // Builds a panel by hand, so no player has to stand near the door. Function picks the action
    // and AssociatedGarageDoor its target, so both must be set before the click. Each press makes
    // a new panel object.
    game.With([&] {
        auto* popup = game->CreateObject("TestGaragePanel")->AddComponent<BlankPopupScript>();
        popup->Function = BlankPopupScript::kGarageDoor;
        popup->AssociatedGarageDoor = door;
        popup->ClickBlankpopup();
    });
}

// Reads the animator, which is what the player sees, rather than the stored IsGarageDoorOpen. A
// door without an animator counts as closed, so expecting true also proves that the animator is
// there.
bool ShownOpen(const GarageDoorScript* door) {
    return door->GarageDoorAnimator && door->GarageDoorAnimator->GetBool(GarageDoorScript::kStateParameter);
}

TEST(GatesTest, AGarageDoorAVisitorTogglesIsSharedAndComesBackFromThePlotFile) {
    // Each press flips the door, so an odd count leaves it open: 1 gives open, 2 closed, 3 open.
    // The closed case shows that a reload does not simply open every garage.
    struct Case {
        int presses;
        bool open;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.presses);
        // A new folder for each case, or the garage saved by one case would be loaded into the
        // next.
        TempDir dir;
        {
            // The inner scope ends the network game before StartGame opens the host's folder
            // again.
            NetworkGame net(dir.Path());
            GameDevice& host = net.AddHost();
            GameDevice& visitor = net.AddVisitor("visitor");
            ASSERT_TRUE(net.PlayTogether());
            // Waits for the host's loading to finish before the garage is placed. The limit of 600
            // steps keeps a load that never ends from hanging the test.
            for (int i = 0; i < 600 && !host.Game()->GameDoneLoading; ++i)
                net.StepAll();
            GarageDoorScript* onHost = PlaceGarage(host, true);
            net.StepAll(10);
            GarageDoorScript* onVisitor = visitor.With([&] { return visitor->FindObjectOfType<GarageDoorScript>(); });
            ASSERT_TRUE(onVisitor) << "the garage reaches the visitor";
            for (int i = 0; i < c.presses; ++i) {
                PressGarageDoor(visitor, onVisitor);
                // Ten steps after each press let the toggle travel from the visitor to the host
                // and back before the next press or check.
                net.StepAll(10);
            }
            // The shared value and the animator are checked apart on both devices, since the value
            // could arrive without the door moving.
            EXPECT_EQ(onHost->IsGarageDoorOpen.Value(), c.open);
            EXPECT_EQ(onVisitor->IsGarageDoorOpen.Value(), c.open);
            EXPECT_EQ(ShownOpen(onHost), c.open) << "the host's door moves";
            EXPECT_EQ(ShownOpen(onVisitor), c.open) << "the visitor's door moves";
            // Must run while the network game is still up; the later single-player start reads
            // what is written here.
            host.With([&] { host.Plot()->SavePlotData(false); });
        }
        // The host plays on alone later: the garage comes back as it was, shown so at once.
        auto later = StartGame(dir.Path() / "host");
        // Looked up afresh, because the earlier door pointers died with the network game.
        GarageDoorScript* reloaded = later->game->With([&] { return later->game->device().FindObjectOfType<GarageDoorScript>(); });
        ASSERT_TRUE(reloaded) << "the garage is rebuilt from the plot";
        EXPECT_EQ(reloaded->IsGarageDoorOpen.Value(), c.open);
        EXPECT_EQ(ShownOpen(reloaded), c.open);
    }
}

TEST(GatesTest, AGarageDoorTogglesInSinglePlayerAndTwoTogglesLeaveItAsItWas) {
    TempDir dir;
    auto g = StartGame(dir.Path());
    // The garage is not spawned here, so the toggle has to work on a door that the network knows
    // nothing of.
    GarageDoorScript* door = PlaceGarage(*g->game, false);
    g->Run(0.5);
    PressGarageDoor(*g->game, door);
    g->Run(0.5);
    EXPECT_TRUE(door->IsGarageDoorOpen.Value());
    EXPECT_TRUE(ShownOpen(door));
    PressGarageDoor(*g->game, door);
    g->Run(0.5);
    EXPECT_FALSE(door->IsGarageDoorOpen.Value()) << "two toggles leave the door as it was";
    EXPECT_FALSE(ShownOpen(door));
}

// Gives null when the scene has no such door, so callers assert on the result before using it.
KeyDoorScript* VaultDoor(GameDevice& game) {
    return game.With([&] {
        GameObject* door = game->Find("Zones/KeyDoor");
        return door ? door->GetComponent<KeyDoorScript>() : nullptr;
    });
}

// Holds a key and presses the key door's prompt panel if the prompt is still there; false when
// there was no prompt to press.
bool UseKey(GameDevice& game) {
    return game.With([&] {
        GameObject* front = game->Find("Zones/KeyDoor/KeyDoorFront/PromptVolume");
        auto* detector = front ? front->GetComponent<BlankProximityDetector>() : nullptr;
        PlayerHand* hand = game.Player()->Hand();
        // Empties the hand first, so that the key is picked up into a free hand whatever an
        // earlier step left there.
        if (hand->EquippedItem != PlayerHand::kEmptyHand) hand->DeleteItem();
        hand->PickUpItem(ItemsHandler::kKey, 0, std::nullopt, false);
        // The check comes after the pickup on purpose: a false result still leaves the key in the
        // hand, and the test relies on that when it looks for the second key.
        if (!detector) return false;
        auto* popup = game->CreateObject("TestKeyPanel")->AddComponent<BlankPopupScript>();
        popup->Function = BlankPopupScript::kKeyDoor;
        // The door is taken from the detector and not from VaultDoor, so the scene's link between
        // prompt and door is tested as well.
        popup->AssociatedKeyDoor = detector->attacheddkeydoor;
        popup->AssociatedProximityScript = &detector->gameObject();
        popup->ClickBlankpopup();
        return true;
    });
}

TEST(GatesTest, AKeyDoorTakesTheKeyOnceAndOpensForEveryone) {
    for (bool networked : {false, true}) {
        SCOPED_TRACE(networked ? "a visitor's key" : "single player");
        TempDir dir;
        AloneOrVisiting game;
        ASSERT_TRUE(game.Start(dir.Path(), networked, kQuiet));
        GameDevice* user = game.user;
        GameDevice* host = game.host;
        // Turns frames into seconds at 60 a second: 90 frames are 1.5 s, 10 are about 0.17 s.
        auto step = [&](int frames) { game.Run(frames / 60.0); };
        ASSERT_TRUE(VaultDoor(*user) && VaultDoor(*host));
        EXPECT_FALSE(VaultDoor(*host)->IsOpen());

        ASSERT_TRUE(UseKey(*user));
        // Long enough for a visitor's use of the key to reach the host and for the opened door to
        // come back.
        step(90);
        EXPECT_EQ(user->Player()->Hand()->EquippedItem, PlayerHand::kEmptyHand) << "the key is used up";
        EXPECT_TRUE(VaultDoor(*host)->IsOpen()) << "the world's door opens";
        EXPECT_TRUE(VaultDoor(*user)->IsOpen()) << "and the user sees it open";

        // The prompt went with the first key: a second key stays in the hand.
        EXPECT_FALSE(UseKey(*user));
        step(10);
        EXPECT_EQ(user->Player()->Hand()->EquippedItem, ItemsHandler::kKey);
        EXPECT_TRUE(VaultDoor(*host)->IsOpen()) << "there is no closing";
        if (networked) {
            // The host's own prompt is still there, but the door is open: the host keeps its key.
            UseKey(*host);
            // What UseKey returns for the host is not looked at; only the key left in the hand
            // counts.
            step(10);
            EXPECT_EQ(host->Player()->Hand()->EquippedItem, ItemsHandler::kKey) << "no key is taken for an open door";
        }
    }
}

// The keys lying within reach of a point on a device.
int KeysNear(GameDevice& game, Vector3 at) {
    // The limit is strict: a key exactly 1.5 units away is not counted. Being told the device, it
    // shows what that device itself sees.
    int n = 0;
    for (auto* item : game->FindObjectsOfType<ItemScript>())
        if (item->ItemID == ItemsHandler::kKey && (item->transform().Position() - at).Magnitude() < 1.5f) ++n;
    return n;
}

// A network game's world holds one key; a visitor's golden sale brings it to the key spawn point
// through the host, so every device sees it there, and once it was taken a later sale brings a
// fresh one. A single player's keys are made as they are earned: no key lies in that world.
TEST(GatesTest, TheWorldsKeyComesToTheKeySpawnForEveryoneWhenAVisitorSellsGold) {
    for (bool networked : {false, true}) {
        SCOPED_TRACE(networked ? "a visitor's sale" : "single player");
        TempDir dir;
        AloneOrVisiting game;
        ASSERT_TRUE(game.Start(dir.Path(), networked, kQuiet));
        GameDevice* user = game.user;
        GameDevice* host = game.host;
        // Read once from the host and used for both devices, so a visitor's key must appear at the
        // host's spot.
        const Vector3 spawn = host->Fetcher()->KeySpawnpoint->transform().Position();
        GameObject* lying = host->With([&] { return host->device().Find("IslandKey"); });
        if (!networked) {
            EXPECT_EQ(lying, nullptr);
            // Nothing more to check alone: the steps below all need the lying key.
            continue;
        }
        ASSERT_TRUE(lying);
        // Copied now, because the sale moves the key and its old place is checked again
        // afterwards.
        const Vector3 where = lying->transform().Position();
        EXPECT_EQ(KeysNear(*user, where), 1) << "the visitor sees the key lying on the ledge";
        // Shows that the spawn is empty beforehand; otherwise the count of 1 after the sale would
        // prove nothing.
        EXPECT_EQ(KeysNear(*host, spawn), 0);

        user->With([&] { user->Player()->Hand()->SummonKey(); });
        // One second for the visitor's request to reach the host and for the moved key to show on
        // both devices.
        game.Run(1.0);
        EXPECT_EQ(KeysNear(*host, spawn), 1) << "the host's key came to the spawn";
        EXPECT_EQ(KeysNear(*user, spawn), 1) << "and the visitor sees it there";
        // A count of 1 here would mean that a second key had been made while the first stayed
        // where it was.
        EXPECT_EQ(KeysNear(*host, where), 0) << "moved, not doubled";

        // Someone took it and used it; the next golden sale still earns a key.
        host->With([&] { DespawnOrDestroy(*lying); });
        game.Run(0.5);
        // The key was removed on the host only, so this also shows that the removal reaches the
        // visitor, and that the next count of 1 is a new key.
        EXPECT_EQ(KeysNear(*user, spawn), 0);
        user->With([&] { user->Player()->Hand()->SummonKey(); });
        game.Run(1.0);
        EXPECT_EQ(KeysNear(*host, spawn), 1);
        EXPECT_EQ(KeysNear(*user, spawn), 1) << "the fresh key is the host's, seen by the visitor";
    }
}

BridgeScript* LedgeBridge(GameDevice& game) {
    return game.With([&] {
        GameObject* g = game->Find("Zones/LedgeBridge");
        return g ? g->GetComponent<BridgeScript>() : nullptr;
    });
}

// Each call flips the bridge once. IsBridge and bridgescript must be set before flipLever.
// LedgeBridge enters With again for the same device, so this relies on With calls being able to
// nest.
void PullLever(GameDevice& game) {
    game.With([&] {
        auto* popup = game->CreateObject("TestLeverPanel")->AddComponent<LeverPopupScript>();
        popup->IsBridge = true;
        popup->bridgescript = LedgeBridge(game);
        popup->flipLever();
    });
}

TEST(GatesTest, ABridgeStaysAsThisDeviceLeftItAcrossRestarts) {
    // Zero pulls is the untouched install, one pull leaves the bridge down, and two bring it up
    // again with a stored value.
    struct Case {
        int pulls;
        bool down;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.pulls);
        TempDir dir;
        {
            auto g = StartGame(dir.Path());
            BridgeScript* bridge = LedgeBridge(*g->game);
            ASSERT_TRUE(bridge);
            EXPECT_FALSE(bridge->IsDown()) << "a fresh install has its bridges up";
            for (int i = 0; i < c.pulls; ++i)
                PullLever(*g->game);
            EXPECT_EQ(bridge->IsDown(), c.down);
            // The default of -1 tells a missing key from a stored 0. After two pulls the bridge is
            // up and 0 is stored; with no pulls the key must not exist.
            if (c.pulls > 0) EXPECT_EQ(g->game->device().Prefs().GetInt("Bridge1", -1), c.down ? 1 : 0);
            else EXPECT_FALSE(g->game->device().Prefs().HasKey("Bridge1"));
        }
        // The first game ended with its scope, so the state can only come from what it left in the
        // folder.
        auto again = StartGame(dir.Path());
        EXPECT_EQ(LedgeBridge(*again->game)->IsDown(), c.down) << "the next game starts as it was left";
    }
}

TEST(GatesTest, AVisitorsBridgeIsItsOwn) {
    TempDir dir;
    AloneOrVisiting game;
    ASSERT_TRUE(game.Start(dir.Path(), true, kQuiet));
    GameDevice& host = *game.host;
    GameDevice& visitor = *game.user;
    PullLever(visitor);
    game.Run(0.5);
    EXPECT_TRUE(LedgeBridge(visitor)->IsDown());
    EXPECT_FALSE(LedgeBridge(host)->IsDown()) << "bridges are not shared";
    // The visitor's choice is stored in its own preferences, and the host's must not even hold the
    // key.
    EXPECT_EQ(visitor->Prefs().GetInt("Bridge1"), 1);
    EXPECT_FALSE(host->Prefs().HasKey("Bridge1"));
}

// The announcement line of the player's screen, while it shows.
std::string Announcement(GameDevice& game) {
    // Gives an empty string for a missing screen, a missing text and a hidden text alike. An empty
    // result therefore means something only after the same screen has been seen to show a line.
    auto* screen = game.Player()->GetComponent<TimedEventScreen>();
    Text* text = screen ? screen->QuestNotifierText.Get() : nullptr;
    return text && text->Enabled() ? text->text : "";
}

// Ids start at 1, and id 1 is looked up as Zones/ZoneGate1. Gives null when the scene has no such
// gate.
ZoneGateHandler* Gate(GameDevice& game, int id) {
    return game.With([&] {
        GameObject* g = game->Find(Str("Zones/ZoneGate", id));
        return g ? g->GetComponent<ZoneGateHandler>() : nullptr;
    });
}

// Indexes start at 0. A negative index turns into a huge size_t and fails the bounds check, so it
// gives null just as one past the end does.
GameObject* Cover(GameDevice& game, int index) {
    auto* zones = game.Player()->GetComponent<ZoneGateScreen>();
    return zones && size_t(index) < zones->AllZoneContributables.size() ? zones->AllZoneContributables[size_t(index)].Get()
                                                                         : nullptr;
}

// Walks the local player from in front of the gate through it and on.
void WalkThrough(EventGame& g, const ZoneGateHandler& gate) {
    Vector3 at = gate.transform().Position() + Vector3{0, 1.2f, 0};
    Vector3 forward = gate.transform().Forward();
    // The player is set down at each spot rather than walked there, so the middle stop at 0 is
    // needed: a jump from -3 to 3 would skip the gate itself. Each stop lasts 0.3 s, about 18
    // frames.
    for (float s : {-3.0f, 0.0f, 3.0f}) {
        g.game->With([&] { g.game->Player()->transform().SetPosition(at + forward * s); });
        g.Run(0.3, 1.0 / 60);
    }
}

TEST(GatesTest, AZoneIsAnnouncedTheFirstTimeOnlyEver) {
    // One folder serves all the gates. When gate 2 is tried, gate 1 is already stored as found
    // there, so a record shared between gates would fail the checks for an undiscovered gate.
    TempDir dir;
    for (int gateID = 1; gateID <= GatePlaces::kGateCount; ++gateID) {
        SCOPED_TRACE(gateID);
        {
            auto g = StartGame(dir.Path());
            ZoneGateHandler* gate = Gate(*g->game, gateID);
            ASSERT_TRUE(gate);
            EXPECT_FALSE(gate->GateAnimator->GetBool("Discovered"));
            // The gate itself names its place in the zones menu, so gate ids and cover indexes
            // need not match.
            GameObject* cover = Cover(*g->game, gate->ContributionToIndex);
            ASSERT_TRUE(cover && cover->ActiveSelf()) << "the zones menu hides an undiscovered zone";

            WalkThrough(*g, *gate);
            EXPECT_EQ(Announcement(*g->game), "New zone\ndiscovered!");
            EXPECT_TRUE(gate->GateAnimator->GetBool("Discovered"));
            EXPECT_FALSE(cover->ActiveSelf());
            EXPECT_EQ(g->game->device().Prefs().GetInt(ZoneGateHandler::Key(gateID)), 1);
            // The walk takes 0.9 s and the line appears somewhere within it, so 3.5 s more is past
            // its end wherever it began.
            g->Run(3.5);
            EXPECT_EQ(Announcement(*g->game), "") << "shown for 3.5 seconds";

            WalkThrough(*g, *gate);
            EXPECT_EQ(Announcement(*g->game), "") << "a second pass is silent";
        }
        // Later starts open the gate at once and say nothing.
        auto again = StartGame(dir.Path());
        // A new game on the same folder, whose gate must know its state before anyone walks
        // through it.
        ZoneGateHandler* gate = Gate(*again->game, gateID);
        EXPECT_TRUE(gate->GateFound);
        EXPECT_TRUE(gate->GateAnimator->GetBool("Discovered"));
        EXPECT_FALSE(Cover(*again->game, gate->ContributionToIndex)->ActiveSelf());
        WalkThrough(*again, *gate);
        EXPECT_EQ(Announcement(*again->game), "");
    }
}

TEST(GatesTest, AVisitorWalkingThroughAGateDiscoversItOnlyForThemselves) {
    TempDir dir;
    AloneOrVisiting game;
    ASSERT_TRUE(game.Start(dir.Path(), true, kQuiet));
    GameDevice& host = *game.host;
    GameDevice& visitor = *game.user;
    NetworkGame& net = *game.net;
    Vector3 gateAt = Gate(host, 1)->transform().Position() + Vector3{0, 1.2f, 0};
    Vector3 forward = Gate(host, 1)->transform().Forward();
    // Player 1 is the visitor. The same three stops as in WalkThrough, but placed through the
    // network game.
    for (float s : {-3.0f, 0.0f, 3.0f})
        ASSERT_TRUE(net.PutPlayer(1, gateAt + forward * s));
    net.StepAll(10);
    EXPECT_EQ(visitor->Prefs().GetInt(ZoneGateHandler::Key(1)), 1) << "the visitor discovered the zone";
    EXPECT_FALSE(host->Prefs().HasKey(ZoneGateHandler::Key(1))) << "the host has not been there";
    // The index 0 is written out as the cover of gate 1 here, not read from ContributionToIndex.
    EXPECT_TRUE(host.With([&] { return Cover(host, 0)->ActiveSelf(); }));
}

TEST(GatesTest, TheCaveLiftTakesThePlayerBelowMinusFiftyAndBack) {
    TempDir dir;
    auto g = StartGame(dir.Path());
    GameDevice& game = *g->game;
    // Also called inside another With below, so it too relies on nesting.
    auto liftAt = [&](const char* name) {
        return game.With([&] { return game->Find(Str("Zones/", name))->transform().Position(); });
    };
    game.With([&] { game.Player()->transform().SetPosition(liftAt("CaveLiftDown") + Vector3{0, 1, 0}); });
    // Half a second for the lift to notice the player set down on it and move them.
    g->Run(0.5, 1.0 / 60);
    float below = game.Player()->transform().Position().y;
    EXPECT_LT(below, -50) << "the cave reaches below -50";
    // Down the ramp to the deepest chamber: the floor holds the player there.
    game.With([&] { game.Player()->transform().SetPosition(GatePlaces::kCaveBottom + Vector3{0, 1.5f, 0}); });
    g->Run(1.5, 1.0 / 60);
    // Accepts from 0.1 below to 1.9 above kCaveBottom. A player who sank through the floor would
    // be lower than that after the 1.5 s run.
    EXPECT_NEAR(game.Player()->transform().Position().y, GatePlaces::kCaveBottom.y + 0.9f, 1.0f);
    game.With([&] { game.Player()->transform().SetPosition(liftAt("CaveLiftUp") + Vector3{0, 1, 0}); });
    g->Run(0.5, 1.0 / 60);
    EXPECT_GT(game.Player()->transform().Position().y, -1) << "and back up to the meadow";
}

} // namespace
} // namespace bramble
