#include "building/BuildingHandler.h"
#include "engine/advertising/DesktopAdvertising.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "presentation/TopRowLayout.h"
#include "support/GameScenario.h"
#include "support/TestDevice.h"
#include <fstream>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

TEST(TopRowLayoutTest, TheRowDropsBelowWhatItWouldMeetAndNothingElse) {
    const Vector2 canvas{1000, 800};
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
        EXPECT_FLOAT_EQ(TopRowLayout::RowTop(canvas, 250, 500, 100, c.clearOf, 20, 20), c.top) << c.what;
}

bool Meet(const UiRect& a, const UiRect& b) {
    return a.Overlaps(b);
}

std::vector<RectTransform*> Named(Device& d, std::string_view name) {
    std::vector<RectTransform*> out;
    for (RectTransform* rt : d.FindObjectsOfType<RectTransform>(true))
        if (rt->gameObject().Name() == name) out.push_back(rt);
    return out;
}

// The screen elements placed on top of the game's corner controls, by name, all of them laid out
// directly on a canvas.
RectTransform* OnCanvas(Device& d, std::string_view name) {
    for (RectTransform* rt : Named(d, name)) {
        const Transform* parent = rt->transform().Parent();
        if (parent && parent->gameObject().GetComponent<Canvas>()) return rt; // not a menu's button
    }
    return nullptr;
}

// At a desktop window and at phone shapes both ways up, with the build toolbar open, both event
// boards up, the announcement, the selection panels and the bottom banner showing: neither the
// boards nor the toolbar cover a corner control, each other or the announcement, the screenshot
// key and the selection panels stay off the banner, and they all lie wholly on the screen; the
// screenshot key steps aside for the selection's buttons where they meet.
TEST(TopRowLayoutTest, TheEventBoardsToolbarAndKeyHintKeepClearOfTheCornerControlsAtEveryScreenShape) {
    TempDir dir;
    GameDevice game(dir.Path());
    std::ofstream(game.SaveFile()) << R"({"savedObjects": []})"; // no tutorial: it holds the events back
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    Device& d = game.device();
    DesktopAdvertising ads(d, {}, nullptr);
    std::shared_ptr<BannerView> banner;
    game.With([&] {
        // Building: the handler shows its toolbar.
        auto* building = d.FindObjectOfType<BuildingHandler>(true);
        ASSERT_NE(building, nullptr);
        building->isBuilding = true;
        for (const char* name : {"OfferSign", "QuestSign"})
            if (RectTransform* rt = OnCanvas(d, name)) rt->transform().Find("Sign")->gameObject().SetActive(true);
        // The bottom banner's slot as the desktop banner lays it out, shown.
        banner = ads.CreateBanner("test", AdSize::Banner(), AdPosition::Bottom);
        for (const char* shown : {"BannerImage", "SelectUI", "PaintUI"})
            if (RectTransform* rt = OnCanvas(d, shown)) rt->gameObject().SetActive(true);
        if (RectTransform* rt = OnCanvas(d, "QuestNotifierText")) {
            auto* text = rt->gameObject().GetComponent<Text>();
            text->text = "EPIC quest available at sell box!";
            text->SetEnabled(true);
            text->transform().SetLocalScale({0.45f, 0.45f, 0.45f}); // the largest the pulse draws it
        }
    });
    // What each placed element must keep clear of. The chat button is a network game's only.
    const char* controls[] = {"MoneyPanel", "DailyQuest", "HatsButton", "SettingsButton", "DailyShopButton"};
    struct Rule {
        const char* element;
        std::vector<const char*> clearOf;
    };
    std::vector<Rule> rules;
    for (const char* element : {"OfferSign", "QuestSign", "BuildToolbar"}) {
        Rule r{element, {std::begin(controls), std::end(controls)}};
        r.clearOf.push_back("QuestNotifierText");
        for (const char* other : {"OfferSign", "QuestSign", "BuildToolbar"})
            if (std::string_view(other) != element) r.clearOf.push_back(other);
        rules.push_back(r);
    }
    // The selection's and the paint's buttons stay above the banner, which is drawn over them.
    rules.push_back({"SelectUI", {"BannerImage"}});
    rules.push_back({"PaintUI", {"BannerImage"}});
    const Vector2 sizes[] = {{1280, 720}, {720, 1280}, {1560, 720}};
    for (Vector2 size : sizes) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        game.With([&] { d.GetModule<UiModule>()->SetScreenSize(int(size.x), int(size.y)); });
        game.Step(30);
        game.With([&] {
            for (const Rule& rule : rules) {
                RectTransform* element = OnCanvas(d, rule.element);
                ASSERT_NE(element, nullptr) << rule.element;
                ASSERT_TRUE(element->gameObject().ActiveInHierarchy()) << rule.element << " is not shown";
                const UiRect e = element->ScreenRect();
                EXPECT_TRUE(e.x >= 0 && e.y >= 0 && e.x + e.width <= size.x && e.y + e.height <= size.y)
                    << rule.element << " leaves the screen";
                for (const char* name : rule.clearOf) {
                    RectTransform* other = OnCanvas(d, name);
                    ASSERT_NE(other, nullptr) << name;
                    ASSERT_TRUE(other->gameObject().ActiveInHierarchy()) << name << " is not shown";
                    EXPECT_FALSE(Meet(e, other->ScreenRect())) << rule.element << " covers " << name;
                }
            }
        });
        // The screenshot key steps aside where the selection's buttons reach its corner, and comes
        // back when they close.
        game.With([&] {
            RectTransform* key = OnCanvas(d, "ScreenshotKey");
            ASSERT_NE(key, nullptr);
            for (const char* panel : {"SelectUI", "PaintUI"})
                if (key->gameObject().ActiveInHierarchy()) {
                    EXPECT_FALSE(Meet(key->ScreenRect(), OnCanvas(d, panel)->ScreenRect())) << "the key covers " << panel;
                }
            if (size.y == 720) {
                EXPECT_TRUE(key->gameObject().ActiveInHierarchy()) << "clear of the panels, it shows";
            }
            for (const char* panel : {"SelectUI", "PaintUI"})
                OnCanvas(d, panel)->gameObject().SetActive(false);
        });
        game.Step(2);
        game.With([&] {
            RectTransform* key = OnCanvas(d, "ScreenshotKey");
            ASSERT_TRUE(key->gameObject().ActiveInHierarchy()) << "the panels closed";
            const UiRect e = key->ScreenRect();
            EXPECT_TRUE(e.x >= 0 && e.y >= 0 && e.x + e.width <= size.x && e.y + e.height <= size.y);
            for (const char* name : {"BannerImage", "DailyShopButton"})
                EXPECT_FALSE(Meet(e, OnCanvas(d, name)->ScreenRect())) << "the key covers " << name;
            for (const char* panel : {"SelectUI", "PaintUI"})
                OnCanvas(d, panel)->gameObject().SetActive(true);
        });
    }
}

} // namespace
} // namespace bramble
