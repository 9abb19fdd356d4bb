/*
 * Checks where the two event boards land on the screen, first as plain arithmetic on rectangles
 * and then in a loaded game. The game test sets up a crowded screen once, then for each window
 * size lets frames run and reads the rectangles back. Named finds the objects by name and Meet
 * decides whether two rectangles overlap. Heights count upwards from the bottom, so a row that
 * drops gets a smaller top.
 */
#include "building/BuildingHandler.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "events/ScreenBoardsLayout.h"
#include "support/GameScenario.h"
#include "support/TestDevice.h"
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

TEST(ScreenBoardsLayoutTest, TheRowDropsBelowWhatItWouldMeetAndNothingElse) {
    const Vector2 canvas{1000, 800};
    // The row is 500 wide and 100 high, with a margin and a gap of 20, so its top starts at 800 -
    // 20 = 780. A control starting at 785 lies above that and does not move it, although it is
    // nearer than the gap. One reaching down to 650 moves the top to 650 - 20 = 630. The row then
    // covers 530 to 630 and meets the control at 500 to 600, hence 500 - 20 = 480.
    struct Case {
        const char* what;
        std::vector<UiRect> clearOf;
        float top;
    } cases[] = {
        {"nothing in the way", {}, 780},
        {"a control beside the row", {{0, 700, 200, 80}}, 780},
        {"a control above the row's top", {{400, 785, 200, 15}}, 780},
        {"a control across the row", {{700, 650, 200, 130}}, 630},
        {"dropping below one meets the next", {{700, 650, 200, 130}, {250, 500, 100, 100}}, 480},
        {"an empty rectangle (a control not laid out)", {{400, 700, 0, 0}}, 780},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ScreenBoardsLayout::RowTop(canvas, 500, 100, c.clearOf, 20, 20), c.top) << c.what;
}

// The comparisons are strict, so rectangles that merely touch do not meet: one ending at x = 100
// and another starting there are clear of each other.
bool Meet(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Passing true takes in inactive objects as well, which the test needs in order to switch the
// boards on. Several objects can share a name, so callers must be ready for more than one.
std::vector<RectTransform*> Named(Device& d, std::string_view name) {
    std::vector<RectTransform*> out;
    for (RectTransform* rt : d.FindObjectsOfType<RectTransform>(true))
        if (rt->gameObject().Name() == name) out.push_back(rt);
    return out;
}

// At a desktop window and at phone shapes both ways up, with the build toolbar open, both event
// boards up and the announcement showing: no board covers a corner control, the other board or
// the announcement, and both lie wholly on the screen.
TEST(ScreenBoardsLayoutTest, TheEventBoardsKeepClearOfTheCornerControlsAtEveryScreenShape) {
    TempDir dir;
    GameDevice game(dir.Path());
    std::ofstream(game.SaveFile()) << R"({"savedObjects": []})"; // no tutorial: it holds the events back
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    Device& d = game.device();
    const char* controls[] = {"MoneyPanel", "DailyQuest", "HatsButton", "ChatButton",
                              "SettingsButton", "BuildToolbar", "DailyShopButton"};
    game.With([&] {
        // Building: the handler shows its toolbar.
        auto* building = d.FindObjectOfType<BuildingHandler>(true);
        ASSERT_NE(building, nullptr);
        building->isBuilding = true;
        // The test puts the boards up itself, so the outcome does not hang on the event drawn by
        // the slot it happens to run in. A board and its Sign child each have their own active
        // flag, hence the two passes.
        for (const char* name : {"OfferSign", "QuestSign"})
            for (RectTransform* rt : Named(d, name)) rt->gameObject().SetActive(true);
        for (const char* name : {"OfferSign", "QuestSign"})
            for (RectTransform* rt : Named(d, name))
                if (Transform* sign = rt->transform().Find("Sign")) sign->gameObject().SetActive(true);
        for (RectTransform* rt : Named(d, "QuestNotifierText")) {
            auto* text = rt->gameObject().GetComponent<Text>();
            text->text = "EPIC quest available at sell box!";
            text->SetEnabled(true);
            text->transform().SetLocalScale({0.45f, 0.45f, 0.45f}); // the largest the pulse draws it
        }
    });
    const Vector2 sizes[] = {{1280, 720}, {720, 1280}, {1560, 720}};
    for (Vector2 size : sizes) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        game.With([&] { d.GetModule<UiModule>()->SetScreenSize(int(size.x), int(size.y)); });
        // Frames have to run after the size changes, so that the layout has placed the boards
        // before their rectangles are read.
        game.Step(30);
        game.With([&] {
            std::vector<RectTransform*> boards;
            for (const char* name : {"OfferSign", "QuestSign"}) {
                auto found = Named(d, name);
                // Exactly one object may carry each name, because the first one found is taken as
                // the board. The final overlap check relies on both entries being there. A failed
                // ASSERT leaves this lambda, so code that needs the entries has to stay inside it.
                ASSERT_EQ(found.size(), 1u) << name;
                boards.push_back(found.front());
            }
            const UiRect screen{0, 0, size.x, size.y};
            for (RectTransform* board : boards) {
                const UiRect b = board->ScreenRect();
                const std::string name = board->gameObject().Name();
                EXPECT_TRUE(b.x >= screen.x && b.y >= screen.y && b.x + b.width <= screen.width &&
                            b.y + b.height <= screen.height)
                    << name << " leaves the screen";
                for (const char* control : controls) {
                    auto found = Named(d, control);
                    ASSERT_FALSE(found.empty()) << control;
                    // One active object of that name is enough; the others may be switched off.
                    const bool shown = std::any_of(found.begin(), found.end(), [](RectTransform* c) {
                        return c->gameObject().ActiveInHierarchy();
                    });
                    // The chat button belongs to a network game's player only.
                    EXPECT_TRUE(shown || std::string_view(control) == "ChatButton") << control << " is not on the screen";
                    for (RectTransform* c : found) {
                        // Only active direct children of a Canvas are compared, so a corner
                        // control has to stay directly under one to be covered by this check.
                        const Transform* parent = c->transform().Parent();
                        if (!c->gameObject().ActiveInHierarchy() || !parent ||
                            !parent->gameObject().GetComponent<Canvas>())
                            continue; // a button of the same name inside a menu
                        EXPECT_FALSE(Meet(b, c->ScreenRect())) << name << " covers " << control;
                    }
                }
                for (RectTransform* notice : Named(d, "QuestNotifierText"))
                    EXPECT_FALSE(Meet(b, notice->ScreenRect())) << name << " covers the announcement";
            }
            EXPECT_FALSE(Meet(boards[0]->ScreenRect(), boards[1]->ScreenRect())) << "the boards overlap";
        });
    }
}

} // namespace
} // namespace bramble
