/*
 * Draws small canvases with the UI module and compares single pixels with the rectangles the
 * layout reports. SetUp opens a hidden window, makes a GL context and binds an offscreen colour
 * buffer; a test then builds its elements, calls Render and samples the copy in pixels_. A
 * 1280x720 screen against the 1920x1080 reference gives a canvas scale of 2/3, so 300 canvas units
 * come out as 200 pixels. Coordinates count from the bottom-left corner, in the layout as in the
 * pixels read back.
 */
#include "UiFixture.h"
#include "support/BothApis.h"
#include "support/XServer.h"
#include "engine/platform/GraphicsApi.h"
#include "engine/render/ImageFile.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Text.h"
#include <SDL.h>
#include <epoxy/gl.h>

namespace bramble::test {
namespace {

// Channels are int rather than uint8_t so that Near can subtract them and tests can write 0 to 255
// literals without casts.
struct Rgb {
    int r, g, b;
};

// Draws a test canvas into an offscreen framebuffer of a hidden window and reads it back, on a
// desktop GL 3.3 and on an OpenGL ES 3.0 context.
class ScreenshotTest : public UiFixture, public ::testing::WithParamInterface<GraphicsApi> {
protected:
    static constexpr int kW = 1280, kH = 720;

    // GTEST_SKIP returns from SetUp at once but TearDown still runs, so every handle stays null or
    // false until its own step has succeeded.
    void SetUp() override {
        if (!x_.Available()) GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb could not be started";
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video does not start: " << SDL_GetError();
        sdl_ = true;
        // SDL reads the context attributes when the window is created, so they have to be set
        // before it.
        SetGlContextAttributes(GetParam());
        window_ = SDL_CreateWindow("ui-test", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) GTEST_SKIP() << "no GL window: " << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) GTEST_SKIP() << "no " << GraphicsApiName(GetParam()) << " context: " << SDL_GetError();
        // epoxy asks the current context, which SDL_GL_CreateContext has just made current.
        ASSERT_EQ(epoxy_is_desktop_gl(), GetParam() == GraphicsApi::DesktopGL);
        glGenFramebuffers(1, &fbo_);
        // The binding stays in place for the whole test: Render clears and reads back without
        // binding anything. The window is hidden, and GL does not promise readable pixels in a
        // hidden window's own framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        ui->SetScreenSize(kW, kH);
    }
    // The device shuts down first, while the GL context still exists; then the GL objects, the
    // context, the window and SDL go in reverse order of their creation. x_ is a member, so its
    // server outlives all of this.
    void TearDown() override {
        UiFixture::TearDown();
        if (context_) {
            glDeleteRenderbuffers(1, &color_);
            glDeleteFramebuffers(1, &fbo_);
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
        if (sdl_) SDL_Quit();
    }

    // Steps one frame, then draws over solid blue, so a pure blue pixel in a test means that
    // nothing was drawn there.
    void Render() {
        Step();
        glClearColor(0, 0, 1, 1); // the "world" behind the canvas
        glClear(GL_COLOR_BUFFER_BIT);
        ui->DrawOverlay(kW, kH);
        pixels_.assign(size_t(kW) * kH * 4, 0);
        // Four-byte pixels leave no padding between rows at the default pack alignment, so At can
        // index the buffer directly. Row 0 is the bottom one.
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        // The variable names one file, so each Render overwrites the last picture. A failed write
        // does not fail the test.
        if (const char* dump = std::getenv("BRAMBLE_UI_DUMP")) {
            std::string error;
            WritePng(dump, kW, kH, pixels_, error);
        }
    }
    // There is no bounds check: x must be in 0..kW-1 and y in 0..kH-1, and Render must have filled
    // pixels_.
    Rgb At(int x, int y) const {
        const uint8_t* p = &pixels_[(size_t(y) * kW + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    Rgb At(Vector2 p) const { return At(int(p.x), int(p.y)); }
    static bool Near(Rgb a, Rgb b, int tol = 6) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
    }
    // Pixels in the screen rectangle brighter than mid grey on every channel (white text).
    int BrightIn(const UiRect& r) const {
        // Edges are cut to whole pixels, and the right and top ones are left out. The rectangle
        // has to lie on the screen.
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.height); ++y)
            for (int x = int(r.x); x < int(r.x + r.width); ++x) {
                Rgb c = At(x, y);
                if (c.r > 128 && c.g > 128 && c.b > 128) ++n;
            }
        return n;
    }

    XServer x_;
    bool sdl_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint fbo_ = 0, color_ = 0;
    std::vector<uint8_t> pixels_;
};

TEST_P(ScreenshotTest, TextAndImagesAppearWhereTheLayoutPutsThem) {
    // A red panel on the left, a green badge in the top-right corner, a half-transparent white
    // veil over part of the red panel, a half-full bar, and a white title in a black strip.
    Image* red = MakeImage(nullptr, "RedPanel", {-600, 0}, {450, 600}, Color::Red());
    // Anchored and pivoted at the top-right corner: -30 units are 20 pixels, so the badge ends at
    // x = 1260.
    RectTransform* badgeRect = MakeRect(nullptr, "Badge", {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {240, 120});
    badgeRect->gameObject().AddComponent<Image>()->color = Color::Green();
    // Covers y 210 to 310 of the red panel, which reaches from 160 to 560.
    Image* veil = MakeImage(&red->transform(), "Veil", {0, -150}, {450, 150}, Color(1, 1, 1, 0.5f));
    Image* bar = MakeImage(nullptr, "Bar", {300, -300}, {600, 60}, Color::Yellow());
    bar->fillMethod = ImageFillMethod::Horizontal;
    bar->fillAmount = 0.5f;
    RectTransform* strip = MakeRect(nullptr, "Strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150});
    strip->gameObject().AddComponent<Image>()->color = Color::Black();
    RectTransform* titleRect =
        MakeRect(&strip->transform(), "Title", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1400, 120});
    auto* title = titleRect->gameObject().AddComponent<Text>();
    title->text = Text::ToUpper("bramblecrest island");
    title->fontSize = 72;
    title->fontStyle = UiFontStyle::Bold;
    title->alignment = TextAlignment::MiddleCenter;
    title->color = Color::White();
    Render();

    UiRect redRect = red->rectTransform()->ScreenRect();
    UiRect veilRect = veil->rectTransform()->ScreenRect();
    UiRect badge = badgeRect->ScreenRect();
    UiRect barRect = bar->rectTransform()->ScreenRect();
    UiRect titleBox = titleRect->ScreenRect();
    UiRect stripRect = strip->ScreenRect();

    // y = 440 is clear of the veil, so this is the panel's own colour.
    EXPECT_TRUE(Near(At(redRect.Center() + Vector2{0, 80}), {255, 0, 0}));
    EXPECT_TRUE(Near(At(veilRect.Center()), {255, 128, 128}, 8)) << "alpha blended";
    EXPECT_TRUE(Near(At(badge.Center()), {0, 255, 0}));
    EXPECT_TRUE(Near(At(int(badge.x + badge.width) + 4, int(badge.Center().y)), {0, 0, 255}))
        << "right of the badge";
    EXPECT_NEAR(badge.x + badge.width, kW - 20, 0.5f);
    EXPECT_TRUE(Near(At(barRect.x + barRect.width * 0.25f, barRect.Center().y), {255, 235, 4}));
    EXPECT_TRUE(Near(At(barRect.x + barRect.width * 0.75f, barRect.Center().y), {0, 0, 255}))
        << "unfilled half";
    EXPECT_TRUE(Near(At(redRect.x - 5, redRect.Center().y), {0, 0, 255})) << "left of the panel";

    // The title draws inside its rectangle in the strip and nowhere else in the strip.
    int inTitle = BrightIn(titleBox);
    // The strip holds the whole title box, so equal counts mean that no white pixel fell outside
    // the box.
    int inStrip = BrightIn(stripRect);
    EXPECT_GT(inTitle, 2000);
    EXPECT_EQ(inStrip, inTitle);
    EXPECT_TRUE(Near(At(int(stripRect.x) + 10, int(stripRect.y) + 10), {0, 0, 0}));
}

TEST_P(ScreenshotTest, ShrunkPanelDrawsSmallerAboutItsPivot) {
    Image* panel = MakeImage(nullptr, "Panel", {0, 0}, {600, 600}, Color::Red());
    // 600 units are 400 pixels, halved to 200: the panel covers x 540 to 740, with 735 inside and
    // 745 outside.
    panel->transform().SetLocalScale({0.5f, 0.5f, 1});
    Render();
    EXPECT_TRUE(Near(At(640, 360), {255, 0, 0}));
    EXPECT_TRUE(Near(At(640 + 95, 360), {255, 0, 0}));
    EXPECT_TRUE(Near(At(640 + 105, 360), {0, 0, 255})) << "half of 200 px from the centre";
}

TEST_P(ScreenshotTest, MaskCutsChildrenAtItsEdge) {
    Image* frame = MakeImage(nullptr, "Frame", {0, 0}, {300, 300}, Color::Black());
    frame->gameObject().AddComponent<RectMask>();
    // The row is centred on the frame's bottom edge and covers y 210 to 310; the mask has to
    // remove the part below 260.
    MakeImage(&frame->transform(), "Row", {0, -150}, {300, 150}, Color::Red());
    Render();
    UiRect f = frame->rectTransform()->ScreenRect(); // 540..740 x 260..460
    EXPECT_TRUE(Near(At(640, int(f.y) + 2), {255, 0, 0})) << "inside the frame";
    EXPECT_TRUE(Near(At(640, int(f.y) - 3), {0, 0, 255})) << "cut off below the frame";
}

INSTANTIATE_TEST_SUITE_P(Api, ScreenshotTest, kBothApis, ApiName);

} // namespace
} // namespace bramble::test
