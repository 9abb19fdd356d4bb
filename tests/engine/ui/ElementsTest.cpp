/*
 * Checks what the UI elements draw and which of them a press hits, by measuring the geometry they
 * produce. A test places elements on a 1920 x 1080 canvas centred on (960, 540), calls Step so
 * that layout is up to date, and reads the vertices and batches of BuildDrawList. Bounds and Area
 * reduce those vertices to a rectangle or a surface that can be worked out by hand. Other tests
 * look at text wrapping, upper-casing, failed image and font loading, and the field lists that
 * components declare.
 */
#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Utf8.h"
#include <cmath>
#include <fstream>

namespace bramble::test {
namespace {

class ElementsTest : public UiFixture {
protected:
    ElementsTest() { ui->SetScreenSize(1920, 1080); } // scale 1: canvas units are pixels

    // The label is centred on the canvas, so a size of 300 x 200 covers 810..1110 x 440..640.
    Text* MakeText(const char* content, Vector2 size, TextAlignment alignment = TextAlignment::UpperLeft) {
        RectTransform* rt =
            MakeRect(nullptr, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
        auto* t = rt->gameObject().AddComponent<Text>();
        t->text = content;
        t->fontSize = 40;
        t->alignment = alignment;
        return t;
    }
    // Bounds of every vertex drawn.
    static UiRect Bounds(const UiDrawList& list) {
        // The extremes start inverted so that the first vertex replaces them. With nothing drawn
        // the width comes out near -2e9, which fails a "greater than" check.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& v : list.Vertices()) {
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Sums the triangles, three vertices at a time, as half the cross product of two sides. The
    // absolute value makes winding irrelevant, and surfaces that overlap count twice.
    static float Area(const UiDrawList& list) {
        float a = 0;
        const auto& v = list.Vertices();
        for (size_t i = 0; i + 2 < v.size(); i += 3)
            a += std::fabs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) -
                           (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) /
                 2;
        return a;
    }
};

TEST_F(ElementsTest, TextWrapsAtSpacesBreaksLongWordsAndKeepsLineBreaks) {
    Text* t = MakeText("SELL ALL FRUIT NOW\nOK", {260, 200});
    Step();
    ASSERT_TRUE(ui->Fonts().HasFace(UiFontStyle::Regular)) << "DejaVu fonts are part of the build packages";
    std::vector<std::string> lines = t->WrapLines(ui->Fonts(), 1.0f);
    // The space at a wrap is dropped from both lines, while the line break in the text starts a
    // new line even though there is room left.
    EXPECT_EQ(lines, (std::vector<std::string>{"SELL ALL", "FRUIT NOW", "OK"}));
    t->text = "ABCDEFGHIJKLMNOP";
    lines = t->WrapLines(ui->Fonts(), 1.0f);
    ASSERT_GE(lines.size(), 2u);
    // Joining the pieces must give the word back, so breaking neither loses a letter nor adds a
    // hyphen. Up to three pieces are accepted.
    EXPECT_EQ(lines[0] + lines[1] + (lines.size() > 2 ? lines[2] : ""), "ABCDEFGHIJKLMNOP");
    t->wrap = false;
    EXPECT_EQ(t->WrapLines(ui->Fonts(), 1.0f).size(), 1u);
    // lines still holds the pieces of the broken word from before wrapping was turned off.
    for (const auto& l : lines)
        EXPECT_FALSE(l.empty());
}

TEST_F(ElementsTest, ShrinkToFitDrawsALongWordSmallerInsteadOfBreakingIt) {
    Text* t = MakeText("BRAMBLECREST", {300, 200});
    t->fontSize = 128;
    t->alignment = TextAlignment::MiddleCenter;
    Step();
    UiRect rect = t->rectTransform()->ScreenRect();
    UiRect broken = Bounds(ui->BuildDrawList());
    // 1.5 times the font size is 192 pixels, more than one line of capitals can cover.
    EXPECT_GT(broken.height, 128 * 1.5f) << "without it the word breaks over lines";
    t->shrinkToFit = true;
    Step();
    UiRect fitted = Bounds(ui->BuildDrawList());
    EXPECT_LT(fitted.height, 128) << "one line";
    EXPECT_GE(fitted.x, rect.x);
    EXPECT_LE(fitted.x + fitted.width, rect.x + rect.width);
    // The lower bound of 240 of the 300 pixels catches a text that was shrunk further than it had
    // to be.
    EXPECT_GT(fitted.width, rect.width * 0.8f) << "as large as still fits";
    t->text = "HI";
    Step();
    EXPECT_GT(Bounds(ui->BuildDrawList()).height, 80) << "short text keeps its size";
}

TEST_F(ElementsTest, TextAlignsInsideItsRectangle) {
    struct Case {
        TextAlignment alignment;
        int col, row; // 0 left/top, 1 centre, 2 right/bottom
    } cases[] = {{TextAlignment::UpperLeft, 0, 0},
                 {TextAlignment::MiddleCenter, 1, 1},
                 {TextAlignment::LowerRight, 2, 2}};
    Text* t = MakeText("HI", {600, 300});
    for (const auto& c : cases) {
        t->alignment = c.alignment;
        Step();
        UiRect box = Bounds(ui->BuildDrawList());
        UiRect rect = t->rectTransform()->ScreenRect(); // 660..1260 x 390..690
        SCOPED_TRACE(int(c.alignment));
        ASSERT_GT(box.width, 20);
        EXPECT_GE(box.x, rect.x);
        EXPECT_LE(box.x + box.width, rect.x + rect.width);
        float cx = box.x + box.width / 2, cy = box.y + box.height / 2;
        // The expected centres allow for the small size of the text: 5% of 600 puts the left one
        // at x = 690, and 95% the right one at 1230. y grows upwards, so the top row is at 92% of
        // the height, 390 + 276 = 666.
        float expectX = rect.x + rect.width * (c.col == 0 ? 0.05f : c.col == 1 ? 0.5f : 0.95f);
        float expectY = rect.y + rect.height * (c.row == 0 ? 0.92f : c.row == 1 ? 0.5f : 0.08f);
        EXPECT_NEAR(cx, expectX, 40);
        EXPECT_NEAR(cy, expectY, 20);
    }
}

TEST_F(ElementsTest, UpperCaseHelperHandlesLatinLettersAndLeavesTheRest) {
    // The last case holds a byte that is not valid UTF-8, which must pass through unchanged. Its
    // literals are split because a and b are hex digits and would otherwise be read as part of the
    // \xff escape.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"golden apple", "GOLDEN APPLE"},
                 {"crème brûlée ×2", "CRÈME BRÛLÉE ×2"},
                 {"x2 boost!", "X2 BOOST!"},
                 {"\xff"
                  "ab",
                  "\xff"
                  "AB"}};
    for (const auto& c : cases)
        EXPECT_EQ(Text::ToUpper(c.in), c.out) << c.in;
    // The string is six bytes long, 2 + 3 + 1, but has three code points.
    EXPECT_EQ(Utf8::CountCodePoints("é€x"), 3u);
}

TEST_F(ElementsTest, ImageFillShowsTheRightShareOfItself) {
    Image* bar = MakeImage(nullptr, "Progress", {0, 0}, {400, 100});
    bar->fillMethod = ImageFillMethod::Horizontal;
    bar->fillAmount = 0.25f;
    Step();
    // The whole bar covers 760..1160, so a quarter of it is the 100 pixels from the left edge.
    ExpectRectNear(Bounds(ui->BuildDrawList()), {760, 490, 100, 100});
    bar->fillOrigin = 1;
    // Filling from the other end keeps 1060..1160. No Step is needed, as the fill is read when the
    // draw list is built.
    ExpectRectNear(Bounds(ui->BuildDrawList()), {1060, 490, 100, 100});

    bar->fillMethod = ImageFillMethod::Radial360;
    struct Case {
        float amount;
    } amounts[] = {{0.1f}, {0.25f}, {0.4f}, {0.5f}, {0.8f}, {1.0f}};
    // A new size, unlike a new fill amount, goes through layout, hence the Step before the loop.
    bar->rectTransform()->sizeDelta = {200, 200};
    Step();
    for (auto [amount] : amounts) {
        bar->fillAmount = amount;
        // A square pie's area is not proportional to the angle away from the axes, but it is at
        // eighths of a turn.
        float a = Area(ui->BuildDrawList());
        // Of the amounts, 0.25, 0.5 and 1 are whole eighths. For 0.25 the area must be 40000 *
        // 0.25 = 10000.
        if (std::fmod(amount * 8, 1.0f) < 1e-4f) {
            EXPECT_NEAR(a, 40000 * amount, 1.0f) << amount;
        }
        // The other amounts get an upper bound: 0.1 may cover at most 6001, and none may exceed
        // the full square by more than 1.
        EXPECT_LE(a, 40000 * std::min(1.0f, amount * 1.5f) + 1) << amount;
    }
    // An empty fill must add no vertices at all, not triangles of zero size.
    bar->fillAmount = 0;
    EXPECT_TRUE(ui->BuildDrawList().Vertices().empty());
}

TEST_F(ElementsTest, SpriteRegionBecomesTheQuadsTextureCoordinates) {
    auto tex = std::make_shared<UiTexture>(64, 32);
    Image* icon = MakeImage(nullptr, "Icon", {0, 0}, {50, 50}, Color(1, 1, 1, 0.5f));
    // The region starts 16 pixels into a 64 x 32 texture, so u runs from 16/64 = 0.25 to 32/64 =
    // 0.5 and v ends at 16/32 = 0.5.
    icon->sprite = UiSprite::FromPixels(tex, {16, 0, 16, 16});
    Step();
    const UiDrawList& list = ui->BuildDrawList();
    ASSERT_EQ(list.Batches().size(), 1u);
    EXPECT_EQ(list.Batches()[0].texture, tex);
    float u0 = 1, u1 = 0, v1 = 0;
    for (const auto& v : list.Vertices()) {
        u0 = std::min(u0, v.u);
        u1 = std::max(u1, v.u);
        v1 = std::max(v1, v.v);
        EXPECT_EQ(v.a, 0.5f);
    }
    EXPECT_FLOAT_EQ(u0, 0.25f);
    EXPECT_FLOAT_EQ(u1, 0.5f);
    EXPECT_FLOAT_EQ(v1, 0.5f);
}

// Along one axis of a nine-sliced image: where a texture coordinate lands on the screen.
float SlicedPosition(float t, float lo, float hi, float texels, float nearBorder, float farBorder, float scale) {
    // k0 and k1 are the border lines as fractions of the texture, p0 and p1 the same lines on the
    // screen. With 64 texels, a near border of 20, scale 1.5 and lo = 760, t = 0.3125 lands on 760
    // + 30 = 790. Both borders must be above 0, because the end pieces divide by their share of
    // the texture.
    float k0 = nearBorder / texels, k1 = 1 - farBorder / texels;
    float p0 = lo + nearBorder * scale, p1 = hi - farBorder * scale;
    if (t <= k0) return lo + (p0 - lo) * (t / k0);
    if (t >= k1) return p1 + (hi - p1) * ((t - k1) / (1 - k1));
    return p0 + (p1 - p0) * ((t - k0) / (k1 - k0));
}

TEST_F(ElementsTest, SlicedSpriteKeepsItsCornersWhileTheMiddleStretches) {
    auto tex = std::make_shared<UiTexture>(64, 64);
    const UiBorder border{20, 10, 24, 30};
    // At 40 x 40 the borders 20 and 24 would need 44 * 1.5 = 66 units and the other pair 60. The
    // tighter direction sets one scale for all four, 1.5 * 40 / 66 or about 0.91, so the corners
    // keep their proportions.
    struct Case {
        Vector2 size;
        float scale; // the corners shrink together once the image is smaller than its borders
    } cases[] = {{{400, 100}, 1.5f}, {{1100, 420}, 1.5f}, {{40, 40}, 1.5f * 40 / 66}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.x);
        // The panel of the previous case has to go first, or its vertices would be in the list
        // too.
        for (Image* old : device.FindObjectsOfType<Image>()) device.Destroy(&old->gameObject());
        Image* panel = MakeImage(nullptr, "Panel", {0, 0}, c.size);
        panel->sprite = UiSprite::Sliced(tex, border, 1.5f);
        Step();
        const UiDrawList& list = ui->BuildDrawList();
        // Nine quads; a middle slice squeezed to nothing is left out.
        if (c.scale == 1.5f) ASSERT_EQ(list.Vertices().size(), 9u * 6u);
        float x0 = 960 - c.size.x / 2, x1 = 960 + c.size.x / 2, y0 = 540 - c.size.y / 2, y1 = 540 + c.size.y / 2;
        // Each vertex's texture coordinate alone must predict where it stands, which ties corners,
        // edges and middle to the right parts of the sprite.
        for (const UiVertex& v : list.Vertices()) {
            EXPECT_NEAR(v.x, SlicedPosition(v.u, x0, x1, 64, border.left, border.right, c.scale), 1e-3);
            EXPECT_NEAR(v.y, SlicedPosition(v.v, y0, y1, 64, border.bottom, border.top, c.scale), 1e-3);
        }
        // Since Area counts overlaps twice and gaps not at all, a match with the full size rules
        // out either on its own.
        EXPECT_NEAR(Area(list), c.size.x * c.size.y, 1.0f) << "the slices tile the image without overlap";
    }
}

TEST_F(ElementsTest, MissingImageFileIsRefusedWithAReason) {
    std::string error;
    EXPECT_EQ(UiTexture::LoadFile(dir.Path() / "nope.png", &error), nullptr);
    EXPECT_NE(error.find("nope.png"), std::string::npos);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(dir.Path() / "bad.png") << "not a picture";
    EXPECT_EQ(UiTexture::LoadFile(dir.Path() / "bad.png", &error), nullptr);
    EXPECT_NE(error.find("decoded"), std::string::npos);
}

TEST(UiFontsTest, MissingFontIsLoggedAndTextsDrawNothing) {
    // This test builds its own device because the font paths are passed when the module is added.
    // One path has no file, the other a file that is no font, so neither style can load.
    TempDir dir;
    Device device(QuietOptions(dir.Path()));
    Device::Scope scope(device);
    UiModuleOptions options;
    options.regularFont = dir.Path() / "missing.ttf";
    options.boldFont = dir.Path() / "notafont.ttf";
    std::ofstream(options.boldFont) << "garbage";
    auto& ui = device.AddModule<UiModule>(options);
    GameObject* canvas = device.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* label = device.CreateObject("Label", &canvas->transform());
    label->AddComponent<Text>()->text = "HELLO";
    device.Step(1.0f / 60.0f);
    EXPECT_TRUE(device.GetLog().Contains("cannot load font"));
    EXPECT_TRUE(ui.BuildDrawList().Vertices().empty());
}

TEST_F(ElementsTest, StateDumpShowsTheTextOfALabel) {
    Text* t = MakeText("MONEY: 120", {300, 60});
    // The lookup goes by the declared name, and write turns the component's current value into
    // text.
    const FieldInfo* f = t->Fields().Find("text");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->write(*t), std::optional<std::string>("MONEY: 120"));
    EXPECT_STREQ(t->TypeName(), "Text");
}

TEST_F(ElementsTest, MaskClipsDrawingAndPressesOfItsChildren) {
    // A list frame 400 units tall holding a row that sticks out 100 units below it.
    Image* frame = MakeImage(nullptr, "ChatFrame", {0, 0}, {400, 400}, Color::Gray());
    frame->gameObject().AddComponent<RectMask>();
    Image* row = MakeImage(&frame->transform(), "Row", {0, -200}, {300, 200}, Color::White());
    Step();
    // The frame covers y 340..740 and the row 240..440. At 400 the point is in both and the row
    // lies on top; at 320 it is in the row but below the frame.
    EXPECT_EQ(ui->RaycastTop({960, 400}), row) << "inside the frame";
    EXPECT_EQ(ui->RaycastTop({960, 320}), nullptr) << "the part of the row below the frame";
    const UiDrawList& list = ui->BuildDrawList();
    // The frame and its child need separate batches because only the child is clipped.
    ASSERT_EQ(list.Batches().size(), 2u);
    EXPECT_FALSE(list.Batches()[0].clipped) << "the frame itself";
    EXPECT_TRUE(list.Batches()[1].clipped);
    ExpectRectNear(list.Batches()[1].clip, frame->rectTransform()->ScreenRect());
    // With the mask disabled, the part of the row below the frame can be pressed again.
    frame->gameObject().GetComponent<RectMask>()->SetEnabled(false);
    Step();
    EXPECT_EQ(ui->RaycastTop({960, 320}), row);
}

TEST_F(ElementsTest, DeclaredFieldsFollowDeclarationOrder) {
    Device::Scope scope(device);
    GameObject* g = device.CreateObject("All");
    std::vector<Component*> all{g->AddComponent<RectTransform>(),
                                g->AddComponent<Image>(),
                                g->AddComponent<Text>(),
                                g->AddComponent<Button>(),
                                g->AddComponent<Toggle>(),
                                g->AddComponent<InputField>(),
                                canvas};
    for (Component* c : all) {
        // Addresses are comparable only within one component, so the start is reset for each. Null
        // sorts below the first field, and the strict comparison also catches a field listed
        // twice.
        const void* last = nullptr;
        for (const FieldInfo& f : c->Fields().fields) {
            const void* at = f.address(*c);
            EXPECT_LT(last, at) << c->TypeName() << "." << f.name;
            last = at;
        }
    }
}

} // namespace
} // namespace bramble::test
