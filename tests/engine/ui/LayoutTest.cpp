/*
 * Checks where interface elements land on the screen, in which order they draw, and which of them
 * a pointer hits. Tests build elements under the fixture's canvas or one of their own, step the
 * device so that layout runs, then compare screen rectangles, hit results or the draw list.
 * Expected values are in pixels with y pointing up, while positions and sizes are given in canvas
 * units, so the canvas scale links the two. Several tests change an element after a layout, to
 * prove that stale results are not used.
 */
#include "UiFixture.h"
#include "engine/ui/Text.h"
#include <functional>

namespace bramble::test {
namespace {

// Adds no setup of its own, so a test that expects exact pixels sets the screen size first.
class LayoutTest : public UiFixture {};

// One element described in canvas units, with the pixel rectangle it must get on two screens of
// different shape.
struct AnchorCase {
    const char* what;
    // With split anchors the size is added to the stretched span: -100 on a 1280 pixel wide screen
    // at scale 2/3 gives 1280 - 66.667 = 1213.333.
    Vector2 anchorMin, anchorMax, pivot, position, size;
    UiRect at1280x720;  // scale 2/3
    UiRect at1000x1000; // scale 1000 / sqrt(1920 * 1080) = 0.69444
};

TEST_F(LayoutTest, AnchorsAndPivotFollowTheScreenSize) {
    // For the first case at 1280x720 the pivot lies at {1280 - 6.667, 720 - 13.333}. The pivot is
    // the top-right corner, so taking off the size of 133.333 by 66.667 leaves the lower-left
    // corner at {1140, 640}.
    const AnchorCase cases[] = {
        {"top-right corner, inset",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {200, 100},
         {1140, 640, 133.333f, 66.667f},
         {854.167f, 916.667f, 138.889f, 69.444f}},
        {"bottom half, stretched with margins",
         {0, 0},
         {1, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {-100, 0},
         {33.333f, 0, 1213.333f, 360},
         {34.722f, 0, 930.556f, 500}},
        {"centre anchor, pivot bottom-left",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {100, 100},
         {640, 360, 66.667f, 66.667f},
         {500, 500, 69.444f, 69.444f}},
        {"left edge, pivot right, offset",
         {0, 0.5f},
         {0, 0.5f},
         {1, 0.5f},
         {300, 0},
         {300, 60},
         {0, 340, 200, 40},
         {0, 479.167f, 208.333f, 41.667f}},
    };
    // Filled in the order of the cases, so one index finds both an element and its expected
    // rectangles.
    std::vector<RectTransform*> rects;
    for (const auto& c : cases)
        rects.push_back(MakeRect(nullptr, c.what, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size));

    ui->SetScreenSize(1280, 720);
    Step();
    EXPECT_NEAR(canvas->ScaleFactor(), 2.0f / 3.0f, 1e-5f);
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        ExpectRectNear(rects[i]->ScreenRect(), cases[i].at1280x720);
    }
    // The same elements are kept, so this also proves that a new screen size lays out existing
    // elements again.
    ui->SetScreenSize(1000, 1000);
    Step();
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        ExpectRectNear(rects[i]->ScreenRect(), cases[i].at1000x1000);
    }
}

// The blend is geometric, not a plain average. 960x1080 is 0.5 of the reference width and 1.0 of
// its height, so a factor of 0.5 gives sqrt(0.5 * 1.0) = 0.70711, where an average would give
// 0.75.
TEST_F(LayoutTest, ScaleMatchesWidthOrHeightByTheFactor) {
    struct Case {
        float match;
        int w, h;
        float scale;
    } cases[] = {
        {0, 960, 1080, 0.5f}, {1, 960, 1080, 1.0f}, {0.5f, 960, 1080, 0.70711f}, {0.5f, 3840, 2160, 2.0f}};
    for (const auto& c : cases) {
        canvas->matchWidthOrHeight = c.match;
        ui->SetScreenSize(c.w, c.h);
        Step();
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f) << c.match << " " << c.w << "x" << c.h;
    }
}

TEST_F(LayoutTest, ChildrenAreLaidOutInTheirParentsRectangle) {
    ui->SetScreenSize(1280, 720);
    RectTransform* panel =
        MakeRect(nullptr, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 300});
    RectTransform* corner =
        MakeRect(&panel->transform(), "Corner", {0, 0}, {0, 0}, {0, 0}, {30, 15}, {60, 30});
    RectTransform* fill =
        MakeRect(&panel->transform(), "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    Step();
    // 600x300 units become 400x200 pixels around the centre {640, 360}, which puts the lower-left
    // corner at {440, 260}. The children below are measured from that corner.
    ExpectRectNear(panel->ScreenRect(), {440, 260, 400, 200});
    ExpectRectNear(corner->ScreenRect(), {460, 270, 40, 20});
    // The size of -20 takes 13.333 pixels off each dimension, and the centred pivot splits that
    // into a margin of 6.667 on each side.
    ExpectRectNear(fill->ScreenRect(), {446.667f, 266.667f, 386.667f, 186.667f});
    // A parent scaled by a tween shrinks its children about its pivot.
    panel->transform().SetLocalScale({0.5f, 0.5f, 1});
    Step();
    // Distances from the panel's pivot at {640, 360} are halved: the corner's x goes from 460 to
    // 640 - 90 = 550, and its y from 270 to 360 - 45 = 315.
    ExpectRectNear(corner->ScreenRect(), {550, 315, 20, 10});
}

TEST_F(LayoutTest, MovingTheTransformIsKeptAsTheAnchoredPosition) {
    ui->SetScreenSize(1280, 720);
    RectTransform* panel =
        MakeRect(nullptr, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {150, 90});
    Step();
    // A prompt panel is placed at a projected screen point each frame.
    panel->SetScreenPosition({100, 650});
    Step();
    EXPECT_NEAR(panel->ScreenPosition().x, 100, 1e-3f);
    EXPECT_NEAR(panel->ScreenPosition().y, 650, 1e-3f);
    // The offset from the centre anchor is turned back into canvas units by 1.5, the inverse of
    // the scale 2/3: x becomes -540 * 1.5 = -810 and y 290 * 1.5 = 435.
    EXPECT_NEAR(panel->anchoredPosition.x, (100 - 640) * 1.5f, 1e-2f);
    EXPECT_NEAR(panel->anchoredPosition.y, (650 - 360) * 1.5f, 1e-2f);
    ExpectRectNear(panel->ScreenRect(), {50, 620, 100, 60});
    // And the anchored position still wins when code sets it.
    panel->anchoredPosition = {0, 0};
    // The earlier screen placement must not be applied again here, or the panel would stay at
    // {100, 650}.
    Step();
    ExpectRectNear(panel->ScreenRect(), {590, 330, 100, 60});
}

TEST_F(LayoutTest, PanelPlacedBeforeItsFirstLayoutKeepsItsPlace) {
    ui->SetScreenSize(1280, 720);
    Step();
    RectTransform* moved = MakeRect(nullptr, "Prompt", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {150, 90});
    // No frame has run since the element was created, so the first layout must adopt this position
    // instead of overwriting it with the anchored position of zero.
    moved->SetScreenPosition({200, 500});
    RectTransform* set = MakeRect(nullptr, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {150, 90});
    set->anchoredPosition = {300, 0};
    // One layout has to honour both ways of placing an element: the screen position of the first
    // and the anchored position of the second, 640 + 300 * 2/3 = 840.
    Step();
    EXPECT_NEAR(moved->ScreenPosition().x, 200, 1e-3f);
    EXPECT_NEAR(moved->ScreenPosition().y, 500, 1e-3f);
    EXPECT_NEAR(set->ScreenPosition().x, 840, 1e-3f);
}

TEST_F(LayoutTest, OverlayUnderAMovingObjectStaysOnTheScreen) {
    ui->SetScreenSize(1280, 720);
    Device::Scope scope(device);
    GameObject* player = device.CreateObject("Player");
    // A position and a turn that would carry the button far off its corner if the canvas inherited
    // them.
    player->transform().SetPosition({25, 3, -7});
    player->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    GameObject* own = device.CreateObject("PlayerCanvas", &player->transform());
    own->AddComponent<Canvas>();
    RectTransform* button = MakeRect(&own->transform(), "Jump", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {300, 150});
    Step();
    ExpectRectNear(button->ScreenRect(), {1080, 0, 200, 100});
    // Moved again after a layout, because a canvas that was right only on its first frame would
    // pass the check above.
    player->transform().SetPosition({-400, 12, 90});
    Step();
    ExpectRectNear(button->ScreenRect(), {1080, 0, 200, 100});
}

TEST_F(LayoutTest, SiblingsDrawInOrderAndFirstChildDrawsBehind) {
    ui->SetScreenSize(1280, 720);
    Image* a = MakeImage(nullptr, "A", {0, 0}, {100, 100}, Color::Red());
    Image* b = MakeImage(nullptr, "B", {0, 0}, {100, 100}, Color::Green());
    Image* child = MakeImage(&a->transform(), "AChild", {0, 0}, {50, 50}, Color::Blue());
    // A panel created later and made first child draws behind everything else.
    Image* panel = MakeImage(nullptr, "Panel", {0, 0}, {100, 100}, Color::Yellow());
    // Creation order alone would draw the panel last, and so on top.
    panel->transform().SetAsFirstSibling();
    Step();
    const UiDrawList& list = ui->BuildDrawList();
    std::vector<Color> order;
    // A plain image adds six vertices, so every sixth one starts a new element and its colour
    // tells which. This works only while the four colours differ.
    for (size_t i = 0; i < list.Vertices().size(); i += 6) {
        const UiVertex& v = list.Vertices()[i];
        order.push_back({v.r, v.g, v.b, v.a});
    }
    // A child draws after its parent but before the parent's next sibling, so AChild comes between
    // A and B.
    std::vector<Color> expected{panel->color, a->color, child->color, b->color};
    EXPECT_EQ(order, expected);
    // The topmost element takes the pointer.
    EXPECT_EQ(ui->RaycastTop({640, 360}), b);
    std::vector<Graphic*> all = ui->RaycastAll({640, 360});
    // All four elements cover the screen centre, so the hits must be the exact reverse of the draw
    // order.
    std::vector<Graphic*> topToBottom{b, child, a, panel};
    EXPECT_EQ(all, topToBottom);
}

// Pointer tests take a first cheap look at the bounds of the last layout; an element moved,
// scaled or resized since is still found where it is now, and not where it was.
TEST_F(LayoutTest, AnElementChangedSinceTheLayoutIsHitWhereItIsNow) {
    ui->SetScreenSize(1280, 720);
    Image* a = MakeImage(nullptr, "A", {0, 0}, {100, 100}, Color::Red());
    Step();
    ASSERT_EQ(ui->RaycastTop({640, 360}), a);
    EXPECT_EQ(ui->RaycastTop({900, 360}), nullptr);
    // In an overlay canvas the transform's position is in pixels, so this puts the centre of the
    // element at {900, 360} with no layout in between.
    a->transform().SetPosition({900, 360, 0});
    EXPECT_EQ(ui->RaycastTop({900, 360}), a) << "moved after the layout";
    EXPECT_EQ(ui->RaycastTop({640, 360}), nullptr);
    Step();
    a->transform().SetLocalScale({4, 4, 1});
    // 100 units are 67 pixels on this screen: four times that reaches 133 pixels out.
    EXPECT_EQ(ui->RaycastTop({900 + 110, 360}), a) << "grown after the layout";
    Step();
    auto* rt = a->GetComponent<RectTransform>();
    a->transform().SetLocalScale({1, 1, 1});
    rt->sizeDelta = {600, 100};
    // Lays out this one element without a frame. It is now 400 pixels wide and reaches x 1100,
    // while the bounds of the last frame ended near 1033, so the hit at 1080 fails if those are
    // still trusted.
    rt->LayoutIn(canvasObject->GetComponent<RectTransform>()->Rect());
    EXPECT_EQ(ui->RaycastTop({900 + 180, 360}), a) << "laid out wider on its own";
    Step();
    EXPECT_EQ(ui->RaycastTop({900 + 180, 360}), a);
    // 1120 lies beyond the right edge at 1100.
    EXPECT_EQ(ui->RaycastTop({900 + 220, 360}), nullptr);
    // A parked element and all under it are out of pointer tests and drawing until unparked.
    Image* child = MakeImage(&a->transform(), "Child", {0, 0}, {50, 50}, Color::Blue());
    rt->SetParked(true);
    Step();
    EXPECT_EQ(ui->RaycastTop({900, 360}), nullptr);
    // The child was never parked itself, so an empty list shows that parking reaches down the
    // tree.
    EXPECT_TRUE(ui->BuildDrawList().Vertices().empty());
    rt->SetParked(false);
    Step();
    EXPECT_EQ(ui->RaycastTop({900, 360}), child);
}

TEST_F(LayoutTest, HiddenAndInactiveElementsNeitherDrawNorTakeThePointer) {
    ui->SetScreenSize(1280, 720);
    Image* under = MakeImage(nullptr, "Under", {0, 0}, {100, 100}, Color::Red());
    Image* over = MakeImage(nullptr, "Over", {0, 0}, {100, 100}, Color::Green());
    Step();
    EXPECT_EQ(ui->RaycastTop({640, 360}), over);
    over->gameObject().SetActive(false);
    Step();
    EXPECT_EQ(ui->RaycastTop({640, 360}), under);
    // Six vertices are one image, so only the lower one is still drawn.
    EXPECT_EQ(ui->BuildDrawList().Vertices().size(), 6u);
    // Takes the element out of pointer tests without switching it off.
    under->raycastTarget = false;
    Step();
    EXPECT_EQ(ui->RaycastTop({640, 360}), nullptr);
    // Switching off the canvas object must hide the elements below it, though Under is still
    // active itself.
    canvasObject->SetActive(false);
    Step();
    EXPECT_TRUE(ui->BuildDrawList().Vertices().empty());
}

// Every kind of change to the interface shows in the next frame's screen rectangle and in the
// hover answer for a mouse that stood still, so a layout or hover test skipped for "nothing
// changed" must hear of each of them.
TEST_F(LayoutTest, EveryKindOfChangeShowsInTheNextFrame) {
    struct Case {
        const char* what;
        // Builds the element (and anything it needs) under `root`; off the pointer or hidden.
        std::function<Image*(Transform& root)> build;
        // Makes exactly one kind of change, and must bring the element under the pointer.
        std::function<void(Image&)> change;
        // Stays still for the whole case, so only the change can alter the hover answer.
        Vector2 pointer;
        UiRect after;
    };
    auto centred = [this](Transform& root, Vector2 at) { return MakeImage(&root, "E", at, {60, 60}); };
    // At 1280x720 a canvas unit is 2/3 of a pixel: an element 300 units right of the centre.
    const UiRect right{820, 340, 40, 40};
    const Vector2 p{840, 360};
    // The pointer differs where the usual spot would prove nothing. In the pivot case the element
    // covers x 820..860 before and 800..840 after, so 810 is only inside afterwards. In the screen
    // size case the centre moves from {640, 360} to {960, 540}, and the scale becomes 1.
    const Case cases[] = {
        {"anchored position", [&](Transform& r) { return centred(r, {0, 0}); },
         [](Image& e) { e.rectTransform()->anchoredPosition = {300, 0}; }, p, right},
        {"size", [&](Transform& r) { return centred(r, {0, 0}); },
         [](Image& e) { e.rectTransform()->sizeDelta = {700, 60}; }, p, {406.667f, 340, 466.667f, 40}},
        {"anchors", [&](Transform& r) { return centred(r, {0, 0}); },
         [](Image& e) {
             auto* rt = e.rectTransform();
             // The canvas is 1920 units wide here, so this anchor of 0.65625 falls at 840 pixels,
             // the same place as an offset of 300.
             rt->anchorMin = rt->anchorMax = {(300.0f + 960.0f) / 1920.0f, 0.5f};
         },
         p, right},
        {"pivot", [&](Transform& r) { return centred(r, {300, 0}); },
         [](Image& e) { e.rectTransform()->pivot = {1, 0.5f}; }, {810, 360}, {800, 340, 40, 40}},
        {"transform moved", [&](Transform& r) { return centred(r, {0, 0}); },
         [](Image& e) { e.transform().SetLocalPosition({300, 0, 0}); }, p, right},
        {"switched on",
         [&](Transform& r) {
             Image* e = centred(r, {300, 0});
             e->gameObject().SetActive(false);
             return e;
         },
         [](Image& e) { e.gameObject().SetActive(true); }, p, right},
        {"unparked",
         [&](Transform& r) {
             Image* e = centred(r, {300, 0});
             e->rectTransform()->SetParked(true);
             return e;
         },
         [](Image& e) { e.rectTransform()->SetParked(false); }, p, right},
        {"reparented",
         [&](Transform& r) {
             // The holder already stands at the target, so the element gets there by changing
             // parent alone and keeping its local placement.
             MakeRect(&r, "Holder", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 0}, {100, 100});
             return centred(r, {0, 0});
         },
         [](Image& e) { e.transform().SetParent(e.transform().Parent()->Find("Holder"), false); }, p, right},
        {"parent moved",
         [&](Transform& r) {
             RectTransform* holder =
                 MakeRect(&r, "Holder", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
             // Only the holder is changed later, so the element's own values stay the same and the
             // move has to reach it through its parent.
             return centred(holder->transform(), {0, 0});
         },
         [](Image& e) { RectTransform::Of(e.transform().Parent()->gameObject())->anchoredPosition = {300, 0}; },
         p, right},
        {"screen size", [&](Transform& r) { return centred(r, {0, 0}); },
         [this](Image&) { ui->SetScreenSize(1920, 1080); }, {960, 540}, {930, 510, 60, 60}},
        {"takes the pointer again",
         [&](Transform& r) {
             Image* e = centred(r, {300, 0});
             e->raycastTarget = false;
             return e;
         },
         [](Image& e) { e.raycastTarget = true; }, p, right},
        {"graphic enabled",
         [&](Transform& r) {
             Image* e = centred(r, {300, 0});
             e->SetEnabled(false);
             return e;
         },
         [](Image& e) { e.SetEnabled(true); }, p, right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because the screen size case leaves 1920x1080 behind.
        ui->SetScreenSize(1280, 720);
        Device::Scope scope(device);
        GameObject* root = device.CreateObject("Case", &canvasObject->transform());
        // Fills the canvas, so anchors below this root work out as if the element were placed
        // directly on the canvas.
        root->AddComponent<RectTransform>()->Stretch();
        Image* e = c.build(root->transform());
        input.hasMouse = true;
        input.mousePosition = c.pointer;
        Step(3); // settled: nothing changes between these frames
        // Without this check a case whose element was under the pointer from the start would pass
        // without proving anything.
        EXPECT_FALSE(ui->IsPointerOverUI()) << "over before the change";
        c.change(*e);
        Step();
        ExpectRectNear(e->rectTransform()->ScreenRect(), c.after);
        EXPECT_TRUE(ui->IsPointerOverUI()) << "the still mouse is over it after the change";
        // Takes the whole tree of the case away, so that no leftover element lies under the next
        // pointer.
        device.Destroy(root);
        Step();
    }
}

// Changing a label's words shows in the next frame's drawing, with nothing else touched.
TEST_F(LayoutTest, ChangedTextIsDrawnTheNextFrame) {
    ui->SetScreenSize(1280, 720);
    RectTransform* rt = MakeRect(nullptr, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {600, 80});
    auto* text = rt->gameObject().AddComponent<Text>();
    text->text = "ab";
    // Lets the first drawing settle, so that the growth below can only come from the new words.
    Step(3);
    size_t before = ui->BuildDrawList().Vertices().size();
    ASSERT_GT(before, 0u);
    text->text = "abcd";
    Step();
    // Four glyphs need more vertices than two. The exact number is left open.
    EXPECT_GT(ui->BuildDrawList().Vertices().size(), before);
}

TEST_F(LayoutTest, CanvasIsFoundByName) {
    Step();
    EXPECT_EQ(ui->FindCanvas("Canvas"), canvas);
    EXPECT_EQ(ui->FindCanvas(), canvas);
    // An unknown name gives null and does not fall back to the canvas that exists.
    EXPECT_EQ(ui->FindCanvas("Nope"), nullptr);
}

} // namespace
} // namespace bramble::test
