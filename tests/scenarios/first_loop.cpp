// A new player's first loop on the real island, played through the screen only: the keys walk,
// the interact key presses the prompt in reach, a finger taps the buttons on screen.
#include "engine/platform/PlatformModule.h"
#include "engine/render/RenderModule.h"
#include "events/EventManager.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "player/PlayerHand.h"
#include "support/TutorialRig.h"
#include "support/XServer.h"
#include "vehicles/VehicleScript.h"
#include <cstdlib>
#include <stb/stb_image.h>

namespace bramble {
namespace {

using test::GameDevice;
using test::ScreenPlayer;
using test::TutorialView;

constexpr Vector3 kTruckPedestal{4.45f, 0, -14.95f};
constexpr Vector3 kOnThePlot{10, 0, -4};
constexpr Vector3 kOffThePlot{2, 0, -4};

bool EventsRunning(GameDevice& game) {
    return game.With([&] {
        EventManager* events = game->FindObjectOfType<EventManager>(true);
        return events && events->gameObject().ActiveInHierarchy();
    });
}

Vector3 ObjectPosition(GameDevice& game, const std::string& name) {
    return game.With([&] {
        GameObject* g = game->Find(name);
        return g ? g->transform().Position() : Vector3{1e6f, 0, 1e6f};
    });
}

int HeldItem(GameDevice& game) {
    return game.With([&] { return game.Player()->Hand()->EquippedItem; });
}

GameObject* DropButton(GameDevice& game) {
    return game.With([&] { return game.Player()->Hand()->ExitDropButton.Get(); });
}

// Where a world item of this kind lies, if one does.
std::optional<Vector3> LyingItem(GameDevice& game, int item) {
    return game.With([&]() -> std::optional<Vector3> {
        for (ItemScript* i : game->FindObjectsOfType<ItemScript>())
            if (i->ItemID == item) return i->transform().Position();
        return std::nullopt;
    });
}

GameObject* OpenButton(GameDevice& game) {
    return game.With([&] { return game.Player()->Hand()->OpenButton.Get(); });
}

// Steps until the first start has shown step 1 (the plot load starts it a second after loading).
bool UntilTutorial(GameDevice& game, ScreenPlayer& player) {
    if (!game.UntilPlaying()) return false;
    for (int i = 0; i < 240 && TutorialView::Of(game).progress == 0; ++i)
        player.Frame();
    return TutorialView::Of(game).progress == 1;
}

// Walks up to the truck pedestal from the spawn's side, away from the store's ring, and presses
// the interact key at it.
bool BuyTruckBox(ScreenPlayer& player) {
    return player.WalkTo(kTruckPedestal + Vector3{0, 0, 3}, 0.8f) && player.WalkTo(kTruckPedestal, 1.3f) &&
           player.Interact();
}

// Steps 1 to 3 through the screen: buy the truck, carry it onto the plot, open and place it.
void BuyAndBring(GameDevice& game, ScreenPlayer& player) {
    ASSERT_TRUE(BuyTruckBox(player)) << "no purchase at the truck pedestal";
    ASSERT_EQ(HeldItem(game), ItemsHandler::kBoxedStructure) << "the truck box is not in the hand";
    TutorialView two = TutorialView::Of(game);
    EXPECT_EQ(two.progress, 2);
    EXPECT_EQ(two.toDo, "(2/5) TO-DO:\nBRING TO PLOT");
    EXPECT_TRUE(two.lineShown);
    EXPECT_EQ(two.lineEnd, "PlotObjective");

    ASSERT_TRUE(player.WalkTo(kOnThePlot, 0.8f)) << "never reached the plot";
    player.Idle(3);
    TutorialView three = TutorialView::Of(game);
    EXPECT_EQ(three.progress, 3);
    EXPECT_EQ(three.toDo, "(3/5) TO-DO:\nPLACE TRUCK");
    EXPECT_FALSE(three.lineShown) << "the line rests while the player builds";
}

void OpenAndPlace(GameDevice& game, ScreenPlayer& player) {
    ASSERT_TRUE(player.TapButton(OpenButton(game))) << "no open button on the plot";
    player.Idle(30);
    ASSERT_EQ(HeldItem(game), PlayerHandler::kEmptyHand) << "opening the box empties the hand";
    // A tap on the open view, clear of every panel, sets the truck down.
    player.Tap({900, 300});
    player.Idle(5);
}

// A first start on the real island, played until the tutorial shows its first step.
class FirstLoop : public ::testing::Test {
protected:
    void SetUp() override {
        game.Start();
        ASSERT_TRUE(UntilTutorial(game, player));
    }
    test::TempDir dir;
    GameDevice game{dir.Path()};
    ScreenPlayer player{game};
};

TEST_F(FirstLoop, ANewPlayerFinishesTheFirstLoopGuidedByTheScreen) {

    TutorialView one = TutorialView::Of(game);
    EXPECT_TRUE(one.active);
    EXPECT_EQ(one.toDo, "(1/5) TO-DO:\nBUY TRUCK");
    EXPECT_TRUE(one.toDoShown);
    EXPECT_TRUE(one.lineShown);
    EXPECT_TRUE(one.skipShown);
    EXPECT_EQ(one.lineEnd, "TruckPedestal");
    EXPECT_FALSE(EventsRunning(game)) << "the events wait for the tutorial";
    const double startMoney = game.With([&] { return game.Player()->Money; });

    BuyAndBring(game, player);
    OpenAndPlace(game, player);
    TutorialView four = TutorialView::Of(game);
    ASSERT_EQ(four.progress, 4) << "placing the truck finds the fruit step";
    EXPECT_EQ(four.toDo, "(4/5) TO-DO:\nFIND A FRUIT");
    EXPECT_TRUE(four.lineShown);
    EXPECT_EQ(four.lineEnd, "FruitSpawnLocation");
    // What stands on the plot now is the drivable truck, not a model of one.
    bool truckOnPlot = game.With([&] {
        for (VehicleScript* v : game->FindObjectsOfType<VehicleScript>(true))
            if (v->gameObject().Name().rfind("DeliveryTruck", 0) == 0) {
                Vector3 p = v->transform().Position();
                return p.x > 6 && p.x < 30 && std::abs(p.z) < 12;
            }
        return false;
    });
    EXPECT_TRUE(truckOnPlot) << "the placed box did not become the truck";
    GameObject* fruit = game.With([&] { return TutorialScript::Instance()->TutorialFruit(); });
    ASSERT_NE(fruit, nullptr) << "no fruit laid out for step 4";

    ASSERT_TRUE(player.WalkTo(ObjectPosition(game, "FruitSpawnLocation"), 1.0f)) << "never reached the fruit";
    ASSERT_TRUE(player.Interact()) << "no prompt at the tutorial's fruit";
    EXPECT_EQ(HeldItem(game), TutorialScript::kTutorialFruit);
    TutorialView five = TutorialView::Of(game);
    ASSERT_EQ(five.progress, 5);
    EXPECT_EQ(five.toDo, "(5/5) TO-DO:\nSELL FRUIT");
    EXPECT_EQ(five.lineEnd, "SellBoxObjective");
    EXPECT_TRUE(five.lineShown);

    ASSERT_TRUE(player.WalkTo(IslandPlaces::kSellPoint, 2.4f)) << "never reached the sell point";
    ASSERT_TRUE(player.Interact()) << "no sell prompt";
    EXPECT_EQ(HeldItem(game), PlayerHandler::kEmptyHand) << "the fruit was sold";
    EXPECT_GT(game.With([&] { return game.Player()->Money; }), startMoney) << "selling earned nothing";

    TutorialView done = TutorialView::Of(game);
    EXPECT_EQ(done.progress, TutorialScript::kFinished);
    EXPECT_FALSE(done.active);
    EXPECT_FALSE(done.toDoShown);
    EXPECT_FALSE(done.lineShown);
    EXPECT_FALSE(done.skipShown);
    EXPECT_TRUE(done.panelsShown) << "the help pages come at the end";
    EXPECT_TRUE(EventsRunning(game)) << "the events switch on when the tutorial ends";
}

TEST_F(FirstLoop, LeavingThePlotWithTheBoxGoesBackAStepAndComingBackReturns) {
    BuyAndBring(game, player);
    ASSERT_EQ(TutorialView::Of(game).progress, 3);

    ASSERT_TRUE(player.WalkTo(kOffThePlot, 0.8f));
    player.Idle(3);
    TutorialView off = TutorialView::Of(game);
    EXPECT_EQ(off.progress, 2);
    EXPECT_EQ(off.toDo, "(2/5) TO-DO:\nBRING TO PLOT");
    EXPECT_TRUE(off.lineShown) << "the line leads back to the plot";
    EXPECT_FALSE(OpenButton(game)->ActiveInHierarchy()) << "no opening off the plot";

    ASSERT_TRUE(player.WalkTo(kOnThePlot, 0.8f));
    player.Idle(3);
    EXPECT_EQ(TutorialView::Of(game).progress, 3);
    EXPECT_TRUE(OpenButton(game)->ActiveInHierarchy());
}

TEST_F(FirstLoop, ASecondBoxPickedUpAtTheFruitStepDoesNotCountAsTheFruit) {
    BuyAndBring(game, player);
    OpenAndPlace(game, player);
    ASSERT_EQ(TutorialView::Of(game).progress, 4);

    // Another truck box from the pedestal is not a fruit.
    ASSERT_TRUE(BuyTruckBox(player));
    ASSERT_EQ(HeldItem(game), ItemsHandler::kBoxedStructure);
    TutorialView still = TutorialView::Of(game);
    EXPECT_EQ(still.progress, 4);
    EXPECT_EQ(still.toDo, "(4/5) TO-DO:\nFIND A FRUIT");

    // Put down and picked up again from the ground, it still is not.
    ASSERT_TRUE(player.TapButton(DropButton(game)));
    player.Idle(30);
    ASSERT_EQ(HeldItem(game), PlayerHandler::kEmptyHand);
    ASSERT_TRUE(player.WalkTo(kTruckPedestal + Vector3{0, 0, 5}, 0.8f));
    player.Idle(60); // the box comes to rest
    std::optional<Vector3> box = LyingItem(game, ItemsHandler::kBoxedStructure);
    ASSERT_TRUE(box) << "the dropped box is not on the ground";
    ASSERT_TRUE(player.WalkTo(*box, 1.1f));
    ASSERT_TRUE(player.Interact());
    ASSERT_EQ(HeldItem(game), ItemsHandler::kBoxedStructure);
    EXPECT_EQ(TutorialView::Of(game).progress, 4);

    // The fruit counts.
    ASSERT_TRUE(player.TapButton(DropButton(game)));
    player.Idle(30);
    ASSERT_TRUE(player.WalkTo(ObjectPosition(game, "FruitSpawnLocation"), 1.0f));
    ASSERT_TRUE(player.Interact());
    EXPECT_EQ(HeldItem(game), TutorialScript::kTutorialFruit);
    EXPECT_EQ(TutorialView::Of(game).progress, 5);
}

TEST_F(FirstLoop, SkipEndsTheTutorialAndSwitchesTheEventsOn) {
    GameObject* skip = game.With([&] { return TutorialScript::Instance()->SkipButton.Get(); });
    ASSERT_TRUE(player.TapButton(skip));
    player.Idle(2);
    TutorialView skipped = TutorialView::Of(game);
    EXPECT_FALSE(skipped.active);
    EXPECT_EQ(skipped.progress, TutorialScript::kFinished);
    EXPECT_FALSE(skipped.toDoShown);
    EXPECT_FALSE(skipped.lineShown);
    EXPECT_FALSE(skipped.skipShown);
    EXPECT_FALSE(skipped.panelsShown) << "a player who skips knows the game";
    EXPECT_TRUE(EventsRunning(game));

    // Buying the truck afterwards is just a purchase.
    ASSERT_TRUE(BuyTruckBox(player));
    EXPECT_EQ(HeldItem(game), ItemsHandler::kBoxedStructure);
    EXPECT_EQ(TutorialView::Of(game).progress, TutorialScript::kFinished);
}

TEST(FirstLoopRestart, AGameLeftDuringTheTutorialStartsWithoutItOnceItWasSaved) {
    test::TempDir dir;
    {
        GameDevice game(dir.Path());
        ScreenPlayer player(game);
        game.Start();
        ASSERT_TRUE(UntilTutorial(game, player));
        ASSERT_TRUE(BuyTruckBox(player));
        ASSERT_EQ(TutorialView::Of(game).progress, 2);
    } // closing the game saves the plot
    ASSERT_TRUE(std::filesystem::exists(dir.Path() / "Bramblecrest_Slot1.json"));

    GameDevice again(dir.Path(), "again");
    ScreenPlayer player(again);
    again.Start();
    ASSERT_TRUE(again.UntilPlaying());
    player.Idle(200); // past the moments the tutorial and the events would start
    TutorialView view = TutorialView::Of(again);
    EXPECT_FALSE(view.active);
    EXPECT_EQ(view.progress, 0);
    EXPECT_FALSE(view.toDoShown);
    EXPECT_FALSE(view.lineShown);
    EXPECT_FALSE(view.skipShown);
    EXPECT_TRUE(EventsRunning(again));
}

TEST(FirstLoopVisitor, AJoiningVisitorNeverGetsTheTutorial) {
    test::TempDir dir;
    test::NetworkGame net(dir.Path());
    GameDevice& host = net.AddHost();
    GameDevice& visitor = net.AddVisitor("visitor");
    ASSERT_TRUE(net.PlayTogether());
    // Both are new to the game: no save file on either device.
    net.StepAll(260);
    EXPECT_EQ(TutorialView::Of(host).progress, 1) << "the host's first start shows the tutorial";
    TutorialView seen = TutorialView::Of(visitor);
    EXPECT_FALSE(seen.active);
    EXPECT_EQ(seen.progress, 0);
    EXPECT_FALSE(seen.toDoShown);
    EXPECT_FALSE(seen.lineShown);
    EXPECT_TRUE(EventsRunning(visitor)) << "the visitor's events are not held back";
    EXPECT_FALSE(EventsRunning(host));
}

// Pixels of the guiding line's light chevrons in a picture of the screen.
int LinePixels(const std::filesystem::path& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!data) return -1;
    int count = 0;
    for (int i = 0; i < w * h; ++i) {
        int r = data[i * 3], g = data[i * 3 + 1], b = data[i * 3 + 2];
        if (r > 240 && g > 225 && b > 100 && b < 180) ++count;
    }
    stbi_image_free(data);
    return count;
}

// Each step as the player sees it, drawn in a window: the line leads on every step but the
// placing one. The pictures stay in BRAMBLE_TUTORIAL_SHOTS when it names a folder.
TEST(FirstLoopPictures, EachStepShowsItsLineOnScreen) {
    test::XServer x;
    if (!x.Available()) GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb could not be started";
    test::TempDir dir;
    std::filesystem::path shots = dir.Path() / "shots";
    if (const char* keep = std::getenv("BRAMBLE_TUTORIAL_SHOTS"); keep && *keep) shots = keep;
    std::filesystem::create_directories(shots);
    GameDevice game(dir.Path() / "data", "windowed", true);
    auto* render = game->GetModule<RenderModule>();
    if (!render || !game.With([&] { return game->GetModule<PlatformModule>()->HasWindow(); }))
        GTEST_SKIP() << "no window";
    ScreenPlayer player(game);
    game.Start();
    ASSERT_TRUE(UntilTutorial(game, player));
    auto shoot = [&](const char* name) {
        player.Idle(2);
        std::filesystem::path png = shots / name;
        EXPECT_TRUE(game.With([&] { return render->ScreenshotToFile(png.string()); })) << name;
        return LinePixels(png);
    };
    player.Idle(30);
    int one = shoot("step1-buy-truck.png");
    ASSERT_TRUE(BuyTruckBox(player));
    int two = shoot("step2-bring-to-plot.png");
    ASSERT_TRUE(player.WalkTo(kOnThePlot, 0.8f));
    player.Idle(3);
    ASSERT_EQ(TutorialView::Of(game).progress, 3);
    // The same screen without the line is the measure for the others.
    int none = shoot("step3-place-truck.png");
    OpenAndPlace(game, player);
    ASSERT_EQ(TutorialView::Of(game).progress, 4);
    int four = shoot("step4-find-fruit.png");
    ASSERT_TRUE(player.WalkTo(ObjectPosition(game, "FruitSpawnLocation"), 1.0f));
    ASSERT_TRUE(player.Interact());
    int five = shoot("step5-sell-fruit.png");
    ASSERT_TRUE(player.WalkTo(IslandPlaces::kSellPoint, 2.4f));
    ASSERT_TRUE(player.Interact());
    ASSERT_EQ(TutorialView::Of(game).progress, TutorialScript::kFinished);
    player.Idle(20);
    shoot("done-help-panel.png");
    for (int shown : {one, two, four, five})
        EXPECT_GT(shown, none + 150) << "a step without its line on screen (" << shown << " vs " << none << ")";
}

} // namespace
} // namespace bramble
