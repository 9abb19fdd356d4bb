// The hats menu: counting found hats, limited ones apart; hats found in the world; the worn hat on
// every device's copy of the player.
#include "economy/CosmeticsHandler.h"
#include "economy/PlayerHat.h"
#include "engine/core/Device.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"
#include "events/EventGame.h"
#include "player/PlayerHandler.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

// Needs no running game: the handler's lists, slots and text are filled in by hand on a bare
// device, a new one for each case, so that no count carries over.
TEST(CosmeticsTest, TheMenuCountsOrdinaryHatsAndLimitedHatsApart) {
    struct Case {
        const char* what;
        std::vector<bool> owned; // hats 0..5; 4 and 5 are limited
        const char* text;
        bool limitedSlotShown; // hat 5's slot
    };
    // In the first case hats 1, 2 and 3 are owned, which gives 3; hat 0 is the bare head and is
    // left out. In the last, only hat 2 is an ordinary find, giving 1, while hats 4 and 5 are
    // counted apart as 2 LIMITED. With no limited hat owned, that part of the text is missing
    // altogether.
    const Case cases[] = {
        {"three of five ordinary", {true, true, true, true, false, false}, "FOUND: 3/5", false},
        {"and one limited", {true, true, true, true, false, true}, "FOUND: 3/5 + 1 LIMITED", true},
        {"the bare head never counts", {true, false, false, false, false, false}, "FOUND: 0/5", false},
        {"two limited", {true, false, true, false, true, true}, "FOUND: 1/5 + 2 LIMITED", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Device d(QuietOptions(dir.Path()));
        Device::Scope scope(d);
        auto* cosmetics = d.CreateObject("Cosmetics")->AddComponent<CosmeticsHandler>();
        // The name, owned and limited lists and the slots all run in parallel, with the hat's
        // number as the index, so they need the same length.
        cosmetics->HatNames = {"None", "A", "B", "C", "Limited A", "Limited B"};
        cosmetics->HatsOwned = c.owned;
        cosmetics->IsLimited = {false, false, false, false, true, true};
        // The total is a setting and is not worked out from the lists: there are only three
        // ordinary hats here, yet the text says 5.
        cosmetics->TotalHats = 5;
        for (int i = 0; i < 6; ++i)
            cosmetics->HatSlots.push_back(d.CreateObject(Str("Slot", i)));
        cosmetics->FoundHatsText = d.CreateObject("Count")->AddComponent<Text>();
        // The handler must fill in the text and hide slots by itself within this first frame;
        // nothing has called it yet.
        d.Step(0.016f);
        EXPECT_EQ(cosmetics->FoundHatsText->text, c.text) << c.what;
        EXPECT_EQ(cosmetics->HatSlots[5]->ActiveSelf(), c.limitedSlotShown) << c.what << ": an unowned limited hat has no slot";
        // Hat 3 is not owned in the last two cases, so this also covers an ordinary hat that is
        // still to be found.
        EXPECT_TRUE(cosmetics->HatSlots[3]->ActiveSelf()) << c.what << ": an ordinary hat keeps its slot";
        // Counting again (a hat found later) counts nothing twice.
        cosmetics->ShowOwnedHats();
        EXPECT_EQ(cosmetics->FoundHatsText->text, c.text) << c.what;
    }
}

const TimePoint kQuiet = QuietTime();

TEST(CosmeticsTest, AHatFoundInTheWorldStaysFoundAndTheMenuStopsTime) {
    TempDir dir;
    // Lives outside the first game's scope so that the text from before the find can also be
    // compared with the second run.
    std::string before;
    {
        EventGame g(dir.Path(), kQuiet);
        ASSERT_TRUE(g.Start());
        GameDevice& game = *g.game;
        CosmeticsHandler* cosmetics = game->GetInstance<CosmeticsHandler>();
        ASSERT_TRUE(cosmetics);
        before = cosmetics->FoundHatsText->text;
        EXPECT_FALSE(cosmetics->Owns(2));
        game.With([&] { cosmetics->EquipHat(2); });
        EXPECT_EQ(cosmetics->EquippedHat, 0) << "a hat not found yet cannot be worn";

        GameObject* pickup = game->Find("Zones/HatPickup2");
        ASSERT_TRUE(pickup && pickup->ActiveSelf());
        // Only the player is moved, to one unit above the pickup. The frames that follow have to
        // notice it and hand over the hat without a call from the test.
        game.With([&] { game.Player()->transform().SetPosition(pickup->transform().Position() + Vector3{0, 1, 0}); });
        g.Run(0.5, 1.0 / 60);
        EXPECT_TRUE(cosmetics->Owns(2));
        EXPECT_FALSE(pickup->ActiveSelf()) << "taken on this device";
        EXPECT_NE(cosmetics->FoundHatsText->text, before);
        // This stored value is checked as well as Owns, because the hat has to outlast the running
        // game.
        EXPECT_EQ(game->Prefs().GetInt(CosmeticsHandler::FoundKey(2)), 1);

        game.With([&] { cosmetics->OpenCosmeticMenu(); });
        // The open menu is drawn over the game screen and the boards, not under them.
        auto* menuCanvas = cosmetics->CosmeticMenu->GetComponentInParent<Canvas>();
        ASSERT_TRUE(menuCanvas);
        for (const char* screen : {"Canvas", "PlayerCanvas"})
            if (GameObject* other = game->Find(screen))
                EXPECT_GT(menuCanvas->sortOrder, other->GetComponent<Canvas>()->sortOrder) << screen;
        // The loop above skips a screen it cannot find, so this makes sure the comparison with
        // PlayerCanvas really took place.
        ASSERT_TRUE(game->Find("PlayerCanvas"));
        // Read only after the menu is open, so the frames below must add nothing to it.
        double t = game->GetTime().time;
        game.Step(120); // two seconds of frames
        EXPECT_EQ(game->GetTime().timeScale, 0);
        EXPECT_NEAR(game->GetTime().time, t, 1e-6) << "game time stands still while the menu is open";
        game.With([&] { cosmetics->CloseCosmeticMenu(); });
        EXPECT_EQ(game->GetTime().timeScale, 1);
        EXPECT_FALSE(cosmetics->CosmeticMenu->ActiveSelf());
    }
    // The first game has gone out of scope by now, and this one opens the same directory, so what
    // it knows about hat 2 comes from what was saved there.
    EventGame again(dir.Path(), kQuiet);
    ASSERT_TRUE(again.Start());
    CosmeticsHandler* cosmetics = again.game->device().GetInstance<CosmeticsHandler>();
    EXPECT_TRUE(cosmetics->Owns(2)) << "found hats are remembered";
    Transform* pickup = again.game->device().Find("Zones")->transform().Find("HatPickup2");
    ASSERT_TRUE(pickup);
    EXPECT_FALSE(pickup->gameObject().ActiveSelf()) << "and not lying there any more";
    EXPECT_NE(cosmetics->FoundHatsText->text, before);
}

// The copy of device i's player on another device.
PlayerHat* HatOf(GameDevice& on, NetworkGame& net, size_t i) {
    // Every device holds copies of several players' hats, so the copy is picked by its owner's
    // client id, read from device i's own manager. The index follows the order in which devices
    // joined: 0 is the host and 1 the first visitor.
    uint64_t owner = net.Manager(i).LocalClientId();
    for (auto* p : on->FindObjectsOfType<PlayerHat>(true))
        if (p->OwnerClientId() == owner) return p;
    // Null means that this device has no copy of that player.
    return nullptr;
}

// On a desktop window and on phones both ways up, every slot and the close button of the open
// menu lie wholly on the screen, and no two slots overlap.
TEST(CosmeticsTest, TheMenuFitsOnTheScreenAtEveryShape) {
    TempDir dir;
    EventGame g(dir.Path(), kQuiet);
    ASSERT_TRUE(g.Start());
    GameDevice& game = *g.game;
    CosmeticsHandler* cosmetics = game->GetInstance<CosmeticsHandler>();
    ASSERT_TRUE(cosmetics);
    game.With([&] { cosmetics->OpenCosmeticMenu(); });
    auto inside = [](const UiRect& r, Vector2 screen) {
        // The edges count as inside, so a slot may touch the border of the screen.
        return r.x >= 0 && r.y >= 0 && r.x + r.width <= screen.x && r.y + r.height <= screen.y;
    };
    for (Vector2 size : {Vector2{1280, 720}, Vector2{720, 1280}, Vector2{1560, 720}}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        game.With([&] { game->GetModule<UiModule>()->SetScreenSize(int(size.x), int(size.y)); });
        // The rectangles are read only after frames have run at the new size. Game time is stopped
        // while the menu is open, so the layout must not depend on it.
        game.Step(2);
        std::vector<UiRect> slots;
        for (const Ref<GameObject>& slot : cosmetics->HatSlots) {
            ASSERT_TRUE(slot.Get());
            slots.push_back(slot->GetComponent<RectTransform>()->ScreenRect());
            EXPECT_TRUE(inside(slots.back(), size)) << slot->Name() << " is cut off";
        }
        // Each pair is compared once. Two slots overlap only if they do so on both axes, and the
        // strict comparison lets them touch: a slot from 0 to 100 and one starting at 100 are
        // fine.
        for (size_t a = 0; a < slots.size(); ++a)
            for (size_t b = a + 1; b < slots.size(); ++b)
                EXPECT_FALSE(slots[a].x < slots[b].x + slots[b].width && slots[b].x < slots[a].x + slots[a].width &&
                             slots[a].y < slots[b].y + slots[b].height && slots[b].y < slots[a].y + slots[a].height)
                    << a << " and " << b << " overlap";
        Transform* close = cosmetics->CosmeticMenu->transform().Find("CloseButton");
        ASSERT_TRUE(close);
        EXPECT_TRUE(inside(close->gameObject().GetComponent<RectTransform>()->ScreenRect(), size));
    }
}

TEST(CosmeticsTest, AVisitorsHatIsSeenOnEveryDevice) {
    TempDir dir;
    NetworkGame net(dir.Path());
    GameDevice& host = net.AddHost();
    GameDevice& visitor = net.AddVisitor("visitor");
    GameDevice& other = net.AddVisitor("other");
    ASSERT_TRUE(net.PlayTogether());
    net.StepAll(5);

    // The cases share one session and run in order, each starting from the hat the last one left.
    // Asking for hat 3 is refused, so the cap from the case before stays on, which is why 4 is
    // expected there.
    struct Case {
        int hat;
        int worn; // what every device shows afterwards
    };
    // The straw hat (1) and cap (4) are owned from the start; the top hat (3) is not found yet.
    for (const Case c : {Case{1, 1}, Case{4, 4}, Case{3, 4}, Case{0, 0}}) {
        SCOPED_TRACE(c.hat);
        visitor.With([&] { visitor->GetInstance<CosmeticsHandler>()->EquipHat(c.hat); });
        // The choice is made on the visitor's device alone and needs some frames to reach the host
        // and the other visitor.
        net.StepAll(10);
        for (GameDevice* seen : {&host, &visitor, &other}) {
            PlayerHat* hat = seen->With([&] { return HatOf(*seen, net, 1); });
            ASSERT_TRUE(hat);
            EXPECT_EQ(hat->WornHat.Value(), c.worn) << seen->device().Name();
            // Starts at 1 because hat 0 is the bare head: when it is worn, each of these models
            // must be off.
            for (size_t i = 1; i < hat->HatModels.size(); ++i)
                EXPECT_EQ(hat->HatModels[i]->ActiveSelf(), int(i) == c.worn) << seen->device().Name() << " hat " << i;
        }
    }
    // A hat the game does not have is refused by the host.
    visitor.With([&] { HatOf(visitor, net, 1)->wearHatServerRpc(99); });
    net.StepAll(10);
    // The call above goes straight to the host, past the ownership check in EquipHat. The value
    // must still be 0, as the last case left it.
    EXPECT_EQ(host.With([&] { return HatOf(host, net, 1)->WornHat.Value(); }), 0);
}

} // namespace
} // namespace bramble
