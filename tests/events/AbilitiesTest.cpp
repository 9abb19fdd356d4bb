/*
 * Plays the fruit and relic abilities in a running game on simulated time and checks the player,
 * the on-screen countdown, the item prices and the flood. A test puts an item in the player's hand
 * with Hold, uses it through PlayerAbilities inside With, and lets time pass with Run before it
 * looks at the result. Run lengths are chosen to land a fraction of a second beside a change, so a
 * countdown that is one tick off fails. The last test does the same over a network, with each
 * device looking at its own copy of the other's player.
 */
#include "events/EventGame.h"
#include "player/AbilityScreen.h"
#include "player/PlayerAbilities.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

// Collects the parts of one player that the tests look at. It owns none of them, so it must not be
// used after that player is gone.
struct Abilities {
    PlayerHandler* player;
    PlayerAbilities* abilities;
    AbilityScreen* screen;
    PlayerMovement* walking;
    explicit Abilities(PlayerHandler* p)
        : player(p), abilities(p->GetComponent<PlayerAbilities>()), screen(p->GetComponent<AbilityScreen>()),
          walking(p->Movement()) {}
    // Reads the effect's object itself rather than a flag, so on another device it tells what is
    // shown there.
    bool Eyes() const { return screen->FaceLazers->ActiveSelf(); }
    bool Trails() const { return screen->SpeedTrails->ActiveSelf(); }
};

// Replaces whatever is in the hand. The old item is deleted first, so a test can call this
// repeatedly without caring what the last step left behind.
void Hold(GameDevice& d, int item) {
    d.With([&] {
        PlayerHand* hand = d.Player()->Hand();
        if (hand->EquippedItem != PlayerHand::kEmptyHand) hand->DeleteItem();
        hand->PickUpItem(item, 0, std::nullopt, false);
    });
}

TEST(AbilitiesTest, TwoFruitGiveBothEffectsOnOneTimerThatEndsThemAll) {
    TempDir dir;
    EventGame g(dir.Path(), Utc(2026, 5, 1, 12, 1));
    ASSERT_TRUE(g.Start());
    GameDevice& d = *g.game;
    Abilities a(d.Player());
    ASSERT_TRUE(a.abilities && a.screen && a.screen->FaceLazers && a.screen->SpeedTrails);

    Hold(d, ItemsHandler::kLaserFruit);
    d.With([&] { a.abilities->ConsumeFruit(); });
    EXPECT_EQ(a.player->Hand()->EquippedItem, PlayerHand::kEmptyHand) << "eaten";
    // Half a second in, the scene is still running: the camera has switched, but the laser eyes
    // are not there yet.
    g.Run(0.5);
    EXPECT_TRUE(a.player->CinematicCamera->gameObject().ActiveSelf()) << "the close-up";
    EXPECT_FALSE(a.player->NormalCamera->gameObject().ActiveSelf());
    EXPECT_TRUE(a.player->PlayerAnimator->GetBool("JustAteFruit"));
    EXPECT_FALSE(a.Eyes());
    // 0.5 + 5.75 = 6.25 s, just past the 6 s scene.
    g.Run(5.75); // 3 + 1.7 + 1.3 seconds of scene
    EXPECT_TRUE(a.Eyes());
    EXPECT_FALSE(a.player->CinematicCamera->gameObject().ActiveSelf());
    EXPECT_TRUE(a.player->NormalCamera->gameObject().ActiveSelf());
    EXPECT_FALSE(a.player->PlayerAnimator->GetBool("JustAteFruit"));
    EXPECT_TRUE(a.screen->AbilityCountdownGameobject->ActiveSelf());
    EXPECT_EQ(a.screen->AbilityTimeDisplay->text, std::to_string(a.abilities->AbilityTimeRemaining));

    // Quarter-second steps stop the loop shortly after the change to 13, so the sums below start
    // from a known point in the second.
    while (a.abilities->AbilityTimeRemaining > 13)
        g.Run(0.25);
    Hold(d, ItemsHandler::kSpeedFruit);
    d.With([&] { a.abilities->ConsumeFruit(); });
    g.Run(0.25);
    EXPECT_TRUE(a.Trails());
    EXPECT_FLOAT_EQ(a.walking->MovementSpeed, PlayerAbilities::kSpeedAbility);
    EXPECT_FLOAT_EQ(a.walking->StepDelay, PlayerAbilities::kSpeedStepDelay);
    // 3.25 s after the second fruit, three whole seconds have been counted off.
    g.Run(3);
    EXPECT_EQ(a.abilities->AbilityTimeRemaining, 70) << "13 - 3 + 60";
    EXPECT_EQ(a.screen->AbilityTimeDisplay->text, "70");
    EXPECT_TRUE(a.Eyes() && a.Trails()) << "both effects run on the one timer";

    // The change to 70 was 0.25 to 0.5 s ago, so the end is at least 69.5 s away; one more second
    // is sure to pass it.
    g.Run(69.5);
    EXPECT_TRUE(a.Eyes() && a.Trails());
    g.Run(1);
    EXPECT_EQ(a.abilities->AbilityTimeRemaining, 0);
    EXPECT_FALSE(a.abilities->CountdownRunning());
    EXPECT_FALSE(a.Eyes());
    EXPECT_FALSE(a.Trails());
    EXPECT_FALSE(a.screen->AbilityCountdownGameobject->ActiveSelf());
    EXPECT_FLOAT_EQ(a.walking->MovementSpeed, PlayerAbilities::kWalkSpeed);
    EXPECT_FLOAT_EQ(a.walking->StepDelay, PlayerAbilities::kWalkStepDelay);
}

TEST(AbilitiesTest, TwoFruitEatenTogetherGive120Seconds) {
    TempDir dir;
    EventGame g(dir.Path(), Utc(2026, 5, 1, 12, 1));
    ASSERT_TRUE(g.Start());
    Abilities a(g.game->Player());
    Hold(*g.game, ItemsHandler::kSpeedFruit);
    g.game->With([&] { a.abilities->ConsumeFruit(); });
    g.Run(3.25);
    Hold(*g.game, ItemsHandler::kSpeedFruit);
    g.game->With([&] { a.abilities->ConsumeFruit(); });
    g.Run(3.25);
    // The first fruit's countdown started after 3 s and has run for 3.5 s, so three ticks are gone
    // from 60 + 60.
    EXPECT_EQ(a.abilities->AbilityTimeRemaining, 117);
    g.Run(116); // 122.5 s after the first fruit, 119.5 s after its close-up ended
    EXPECT_TRUE(a.Trails());
    g.Run(1);
    EXPECT_FALSE(a.Trails());
}

// The prices the slot holding t boosts by itself.
std::vector<int> ScheduledPrices(const std::vector<int>& base, TimePoint t) {
    std::vector<int> prices = base;
    TimePoint slot = EventSchedule::SlotStart(t);
    const std::string& project = BuildSettings().cloudProjectId;
    int index = DrawnIndex(slot);
    if (index == EventSchedule::kEventA) prices[size_t(EventSchedule::DrawBoostedFruit(slot, project, "EventA"))] *= 2;
    if (index == EventSchedule::kEventB) prices[size_t(EventSchedule::DrawBoostedFruit(slot, project, "EventB"))] *= 3;
    return prices;
}

TEST(AbilitiesTest, RelicEventsLast900SecondsWhateverTheScheduleDidMeanwhile) {
    TempDir dir;
    // A boost runs in the slot of the relic and another in the slot after.
    TimePoint slot = FindSlot(EventSchedule::kEventA, [](int i) { return !NotABoost(i); });
    EventGame g(dir.Path(), slot + 5min);
    ASSERT_TRUE(g.Start());
    Abilities a(g.game->Player());
    // The relic triples the fruit that EventB would draw for this slot, although the slot itself
    // runs EventA.
    int fruit = EventSchedule::DrawBoostedFruit(slot, BuildSettings().cloudProjectId, "EventB");

    Hold(*g.game, ItemsHandler::kValueRelic);
    g.game->With([&] { a.abilities->UseRelic(); });
    EXPECT_EQ(a.player->Hand()->EquippedItem, PlayerHand::kEmptyHand);
    Hold(*g.game, ItemsHandler::kFloodRelic);
    g.game->With([&] { a.abilities->UseRelic(); });
    EventManager* events = g.Events();
    EXPECT_TRUE(events->Flooding());
    std::vector<int> expected = ScheduledPrices(g.prices, g.game->device().UtcNow());
    // Multiplied on top of the schedule: if both boosts fall on the same fruit, its price is 2 x 3
    // = 6 times the base.
    expected[size_t(fruit)] *= 3;
    EXPECT_EQ(g.Items()->ItemValue, expected);

    // Two seconds before the relics run out. The expected prices are worked out again from the
    // device's clock, because by now the next slot has its own boost.
    g.Run(898);
    expected = ScheduledPrices(g.prices, g.game->device().UtcNow());
    expected[size_t(fruit)] *= 3;
    EXPECT_EQ(g.Items()->ItemValue, expected) << "the relic's x3 runs on across the slot change";
    EXPECT_EQ(events->Flooding(), true);
    // 898 + 2.5 = 900.5 s, just past the end of both relics.
    g.Run(2.5);
    EXPECT_EQ(g.Items()->ItemValue, ScheduledPrices(g.prices, g.game->device().UtcNow()))
        << "only the slot's own boost remains";
    // The flood may go on only if the schedule itself has one in this slot.
    EXPECT_EQ(events->Flooding(), events->currentEventIndex == EventSchedule::kFlood);
}

TEST(AbilitiesTest, AnyOtherItemIsNeitherEatenNorUsed) {
    TempDir dir;
    EventGame g(dir.Path(), Utc(2026, 5, 1, 12, 1));
    ASSERT_TRUE(g.Start());
    Abilities a(g.game->Player());
    Hold(*g.game, 0);
    g.game->With([&] { a.abilities->UseRelic(); });
    EXPECT_EQ(a.player->Hand()->EquippedItem, 0);
    g.game->With([&] { a.abilities->ConsumeFruit(); });
    // The countdown and the effects are checked apart: the time goes up while eyes and trails stay
    // off.
    g.Run(0.5);
    EXPECT_EQ(a.player->Hand()->EquippedItem, 0) << "the item stays in the hand";
    EXPECT_EQ(a.abilities->AbilityTimeRemaining, 60) << "its time is added at once";
    EXPECT_FALSE(a.Eyes() || a.Trails());
}

TEST(AbilitiesTest, EveryDeviceSeesTheLaserEyesAndTrailsOfTheOneWhoAte) {
    TempDir dir;
    NetworkGame net(dir.Path());
    GameDevice& host = net.AddHost();
    GameDevice& visitor = net.AddVisitor("visitor");
    ASSERT_TRUE(net.PlayTogether());
    // The copy of `owner`'s player on device d.
    auto copyOn = [](GameDevice& d, uint64_t owner) -> Abilities* {
        for (PlayerHandler* p : d->FindObjectsOfType<PlayerHandler>(true))
            if (p->OwnerClientId() == owner) return new Abilities(p);
        return nullptr;
    };
    uint64_t hostId = host.Player()->OwnerClientId(), visitorId = visitor.Player()->OwnerClientId();
    std::unique_ptr<Abilities> hostOnVisitor(copyOn(visitor, hostId)), visitorOnHost(copyOn(host, visitorId));
    ASSERT_TRUE(hostOnVisitor && visitorOnHost);

    Hold(host, ItemsHandler::kLaserFruit);
    host.With([&] { host.Player()->GetComponent<PlayerAbilities>()->ConsumeFruit(); });
    Hold(visitor, ItemsHandler::kSpeedFruit);
    visitor.With([&] { visitor.Player()->GetComponent<PlayerAbilities>()->ConsumeFruit(); });
    // 160 steps of 0.05 s make 8 s, enough for the 6 s laser scene and for the state to reach the
    // other device.
    for (int i = 0; i < 8 * 20; ++i)
        net.StepAll(1, 0.05f);
    EXPECT_TRUE(hostOnVisitor->Eyes()) << "a visitor sees the host's laser eyes";
    EXPECT_FALSE(hostOnVisitor->Trails());
    EXPECT_TRUE(visitorOnHost->Trails()) << "the host sees the visitor's trails";
    EXPECT_TRUE(Abilities(visitor.Player()).Trails());
    EXPECT_TRUE(Abilities(host.Player()).Eyes());

    // A visitor cannot switch another player's effects: only the owner's call counts.
    visitor.With([&] { hostOnVisitor->abilities->setLazerEyesServerRpc(false); });
    net.StepAll(10);
    EXPECT_TRUE(Abilities(host.Player()).Eyes());
    EXPECT_TRUE(hostOnVisitor->Eyes());
}

} // namespace
} // namespace bramble
