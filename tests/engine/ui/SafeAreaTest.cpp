#include "UiFixture.h"
#include "engine/ui/RectTransform.h"

namespace bramble::test {
namespace {

class SafeAreaTest : public UiFixture {};

// A layout made for a landscape phone, on the same phone held upright and on its side: elements
// keep their size, corner panels keep clear of the cut-out and the rounded corners, backgrounds
// still cover the whole screen.
TEST_F(SafeAreaTest, CornerPanelsKeepInsideTheSafeAreaAndBackgroundsFillTheScreen) {
    Image* money = MakeImage(nullptr, "Money", {0, 0}, {300, 100}, Color::Green());
    money->rectTransform()->AnchorAt({0, 1});
    money->rectTransform()->anchoredPosition = {20, -20};
    Image* bar = MakeImage(nullptr, "TopBar", {0, 0}, {0, 80}, Color::Blue());
    bar->rectTransform()->anchorMin = {0, 1};
    bar->rectTransform()->anchorMax = {1, 1};
    bar->rectTransform()->pivot = {0.5f, 1};
    Image* back = MakeImage(nullptr, "Background", {0, 0}, {0, 0}, Color::Black());
    back->rectTransform()->Stretch();

    struct Case {
        int w, h;
    };
    for (Case c : {Case{1080, 2340}, Case{2340, 1080}}) {
        ui->SetScreenSize(c.w, c.h);
        Step();
        UiInsets safe = ui->SafeArea();
        float s = canvas->ScaleFactor();
        EXPECT_NEAR(s, c.w > c.h ? Canvas::ComputeScale({2340, 1080}, {1920, 1080}, 0.5f)
                                 : Canvas::ComputeScale({1080, 2340}, {1080, 1920}, 0.5f), 1e-4f)
            << "the reference turns with the screen";
        EXPECT_GT(std::max(safe.top, safe.left), 80.0f) << c.w << "x" << c.h << ": room for the cut-out";
        UiRect m = money->rectTransform()->ScreenRect();
        EXPECT_NEAR(m.x, safe.left + 20 * s, 1.0f) << c.w << "x" << c.h;
        EXPECT_NEAR(m.y + m.height, float(c.h) - safe.top - 20 * s, 1.0f);
        EXPECT_NEAR(m.width, 300 * s, 1.0f) << "pinned panels keep their size";
        UiRect b = bar->rectTransform()->ScreenRect();
        EXPECT_NEAR(b.x, 0, 1.0f) << "stretched across: the full width";
        EXPECT_NEAR(b.width, float(c.w), 1.0f);
        EXPECT_NEAR(b.y + b.height, float(c.h) - safe.top, 1.0f) << "pinned to the top: below the cut-out";
        UiRect f = back->rectTransform()->ScreenRect();
        EXPECT_NEAR(f.width, float(c.w), 1.0f);
        EXPECT_NEAR(f.height, float(c.h), 1.0f);
    }

    // A desktop-shaped window has no insets; a platform that knows better says so.
    ui->SetScreenSize(1280, 720);
    Step();
    EXPECT_EQ(ui->SafeArea().left, 0);
    EXPECT_NEAR(money->rectTransform()->ScreenRect().x, 20 * canvas->ScaleFactor(), 1.0f);
    ui->SetSafeArea({50, 0, 0, 0});
    Step();
    EXPECT_NEAR(money->rectTransform()->ScreenRect().x, 50 + 20 * canvas->ScaleFactor(), 1.0f);
}

} // namespace
} // namespace bramble::test
