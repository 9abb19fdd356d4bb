/*
 * Renders small scenes in a real window and checks the pixels, once for each graphics API. The
 * fixture opens the window, builds the device and its modules, and hands out helpers that add
 * cameras, lights and meshes. A test sets up its scene, steps the device so that a frame is drawn,
 * reads the draw statistics of that frame, then calls Shoot to get the picture. Expected positions
 * come from the camera's own WorldToScreenPoint, so samples follow the projection instead of fixed
 * pixel numbers. A last test outside the fixture covers the automatic choice of API.
 */
#include "RenderTestDevice.h"
#include "support/BothApis.h"
#include "support/Pictures.h"
#include "support/XServer.h"
#include "engine/input/InputModule.h"
#include "engine/platform/PlatformModule.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/RenderModule.h"
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <set>

namespace bramble {
namespace {

using test::Colored;
using test::Picture;
using test::ReadPng;

// Every picture test runs on both APIs the game ships for: desktop OpenGL 3.3 and OpenGL ES 3.0.
class RenderSmokeTest : public ::testing::TestWithParam<GraphicsApi> {
protected:
    // Builds from the outside in: X server, device, window, input, then the renderer, which draws
    // into the window and so needs it first. A machine that lacks a display or a context skips the
    // test, while getting a different API than the one asked for is a failure.
    void SetUp() override {
        if (!x_.Available()) GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb could not be started";
        // A data folder per process: the GL and GLES runs of a test go on in parallel.
        device_ = std::make_unique<Device>(
            testing::RenderDeviceOptions("render-smoke-" + std::to_string(getpid())));
        platform_ = &test::AddWindow(*device_, GetParam(), 320, 180);
        if (!platform_->HasWindow()) GTEST_SKIP() << "an X server is there but no window opens on it";
        device_->AddModule<InputModule>();
        render_ = &device_->AddModule<RenderModule>(*device_, platform_, false);
        if (!render_->HasGL()) GTEST_SKIP() << "no " << GraphicsApiName(GetParam()) << " context on this display";
        ASSERT_EQ(render_->Api(), GetParam());
        shot_ =
            (std::filesystem::temp_directory_path() / ("bramble-smoke-" + std::to_string(getpid()) + ".png"))
                .string();
    }
    // Runs after a skipped SetUp too, so device_ may still be null. The data path is copied before
    // the device goes, and the folder is removed only once the device has let go of it. Setting
    // BRAMBLE_KEEP_SHOTS leaves the last picture on disk for a look.
    void TearDown() override {
        std::filesystem::path data = device_ ? device_->Data().Path() : std::filesystem::path();
        device_.reset();
        std::error_code ec;
        if (!data.empty()) std::filesystem::remove_all(data, ec);
        if (!std::getenv("BRAMBLE_KEEP_SHOTS")) std::filesystem::remove(shot_);
    }
    Camera* AddCamera(Vector3 position, Vector3 lookAt) { return test::AddMainCamera(*device_, position, lookAt); }
    GameObject* AddMesh(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                        Vector3 pos) {
        return test::AddMesh(*device_, name, std::move(mesh), std::move(mat), pos);
    }
    void AddSun() {
        GameObject* sun = device_->CreateObject("Sun");
        sun->transform().SetEulerAngles({50, 30, 0});
        sun->AddComponent<Light>();
    }
    // Each call overwrites the same file, so a test that compares frames has to keep the returned
    // Pictures. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    Picture Shoot() {
        EXPECT_TRUE(render_->ScreenshotToFile(shot_));
        return ReadPng(shot_);
    }

    // Declared before device_, so it is destroyed after it and the display outlasts the window.
    test::XServer x_;
    std::unique_ptr<Device> device_;
    PlatformModule* platform_ = nullptr;
    RenderModule* render_ = nullptr;
    std::string shot_;
};

TEST_P(RenderSmokeTest, RedBoxInFrontOfTheCameraShowsRedWhereItProjects) {
    Camera* cam = AddCamera({0, 2, -6}, {0, 0.5f, 0});
    AddSun();
    AddMesh("Ground", MeshBuilder::Plane(30, 30), Colored({0.4f, 0.6f, 0.3f, 1}), {0, 0, 0});
    AddMesh("RedBox", MeshBuilder::Box(), Colored({0.9f, 0.1f, 0.1f, 1}), {0, 0.5f, 0});
    AddMesh("BlueBall", MeshBuilder::Sphere(0.5f), Colored({0.1f, 0.2f, 0.9f, 1}), {2.5f, 0.5f, 1});
    for (int i = 0; i < 3; ++i)
        device_->Step(1.0f / 60.0f);
    EXPECT_EQ(render_->ScreenWidth(), cam->PixelWidth());
    Picture p = Shoot();
    ASSERT_EQ(p.w, render_->ScreenWidth());
    ASSERT_EQ(p.h, render_->ScreenHeight());

    std::set<uint32_t> colours;
    // Looks at every seventh pixel, 28 bytes apart, and packs its red, green and blue into one
    // number to count distinct colours. A blank picture would yield just one.
    for (size_t i = 0; i < p.rgba.size(); i += 4 * 7)
        colours.insert(uint32_t(p.rgba[i]) << 16 | uint32_t(p.rgba[i + 1]) << 8 | p.rgba[i + 2]);
    EXPECT_GT(colours.size(), 20u) << "the picture is blank";

    Vector3 box = cam->WorldToScreenPoint({0, 0.5f, 0});
    Color c = p.At(box.x, box.y);
    EXPECT_GT(c.r, 0.4f);
    // Lighting changes the brightness, so the checks compare channels with each other instead of
    // expecting the exact material colour.
    EXPECT_GT(c.r, 2 * c.g);
    EXPECT_GT(c.r, 2 * c.b);
    Vector3 ball = cam->WorldToScreenPoint({2.5f, 0.5f, 1});
    Color b = p.At(ball.x, ball.y);
    EXPECT_GT(b.b, 2 * b.r) << "blue ball to the right";
    // Row 0 is the bottom of the picture, as in screen points, so p.h - 2 is just below the top
    // edge.
    Color sky = p.At(float(p.w) / 2, float(p.h) - 2);
    EXPECT_GT(sky.b, sky.r + 0.1f) << "a blue sky at the top";
    EXPECT_GT(render_->Stats().shadowDrawCalls, 0);
}

TEST_P(RenderSmokeTest, SkyBlendsFromTheHorizonColourToTheZenithColour) {
    AddCamera({0, 0, 0}, {0, 1, 1}); // looking 45 degrees up: the horizon sits below the frame
    RenderSettings& rs = render_->Settings();
    device_->Step(1.0f / 60.0f);
    Picture up = Shoot();
    // Sum of the three channel differences: 0 for equal colours, 3 between black and white. Alpha
    // is ignored.
    auto distance = [](Color a, Color b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    };
    Color top = up.At(float(up.w) / 2, float(up.h) - 1), bottom = up.At(float(up.w) / 2, 0);
    EXPECT_LT(distance(top, rs.skyZenith), distance(top, rs.skyHorizon)) << "high sky is the zenith colour";
    EXPECT_GT(distance(top, bottom), 0.05f) << "a gradient, not one flat colour";
    // Looking down, everything below the horizon is the horizon colour (the fog meets it there).
    Camera::Main(*device_)->transform().LookAt({0, -1, 1});
    device_->Step(1.0f / 60.0f);
    Picture down = Shoot();
    // The scene holds no meshes, so even this downward view shows nothing but sky.
    EXPECT_LT(distance(down.At(float(down.w) / 2, 2), rs.skyHorizon), 0.03f);
    EXPECT_LT(distance(rs.fogColor, rs.skyHorizon), 0.01f) << "far things fade into the horizon";
}

// A roof the camera does not see shades the whole shadow area; towards the area's edge the shadow
// must fade out rather than stop in a hard seam.
TEST_P(RenderSmokeTest, ShadowsFadeOutTowardsTheEdgeOfTheShadowArea) {
    // The tiny z offset keeps the view direction from being exactly parallel to the up axis, where
    // a look-at rotation is not defined.
    Camera* cam = AddCamera({0, 60, 0}, {0, 0, 0.001f});
    // Clears bit 5, the roof's layer, so the camera does not draw the roof although it still casts
    // its shadow.
    cam->cullingMask = ~(1u << 5);
    GameObject* sun = device_->CreateObject("Sun");
    sun->transform().SetEulerAngles({90, 0, 0}); // straight down
    sun->AddComponent<Light>()->shadowStrength = 1.0f;
    AddMesh("Ground", MeshBuilder::Plane(400, 400), Colored({0.7f, 0.7f, 0.7f, 1}), {0, 0, 0});
    // The roof reaches 100 units to either side of the camera, so light in the sampled row comes
    // from the end of the shadow area and not from the roof's own edge.
    GameObject* roof = AddMesh("Roof", MeshBuilder::Box({200, 0.5f, 200}), Colored({1, 0, 0, 1}), {0, 8, 0});
    roof->SetLayer(5);
    render_->Settings().fog = false;
    device_->Step(1.0f / 60.0f);
    Picture p = Shoot();
    std::vector<float> row;
    for (int x = 0; x < p.w; ++x)
        row.push_back(p.At(float(x), float(p.h) / 2).g);
    float lo = *std::min_element(row.begin(), row.end()), hi = *std::max_element(row.begin(), row.end());
    EXPECT_GT(hi - lo, 0.2f) << "shadowed in the middle, lit beyond the shadow area";
    // The largest jump between neighbouring pixels may be a fifth of the whole range. If the row
    // runs from 0.2 to 0.6, no single step may reach 0.08, so the fade has to spread over several
    // pixels.
    float worstStep = 0;
    for (size_t i = 1; i < row.size(); ++i)
        worstStep = std::max(worstStep, std::fabs(row[i] - row[i - 1]));
    EXPECT_LT(worstStep, (hi - lo) * 0.2f) << "the shadow ends in a hard edge";
}

TEST_P(RenderSmokeTest, SharedMeshAndMaterialDrawInOneCall) {
    AddCamera({0, 12, -14}, {0, 0, 0});
    AddSun();
    // One mesh and two materials are shared by all crates; sharing is what lets them be drawn
    // together.
    auto cube = MeshBuilder::Box();
    auto wood = Colored({0.6f, 0.4f, 0.2f, 1}), leaf = Colored({0.2f, 0.7f, 0.2f, 1});
    // Materials alternate from crate to crate, so two draw calls show that instances are grouped
    // by material and not merely by neighbouring creation order.
    for (int i = 0; i < 60; ++i)
        AddMesh("Crate", cube, i % 2 ? wood : leaf, {float(i % 10) - 5, 0.5f, float(i / 10) - 3});
    device_->Step(1.0f / 60.0f);
    EXPECT_EQ(render_->Stats().drawCalls, 2) << "60 boxes, two materials";
    EXPECT_EQ(render_->Stats().instances, 60);
    EXPECT_EQ(render_->Stats().shadowDrawCalls, 1) << "shadows need only the mesh";
}

// The shadow map is kept while nothing casting and no light moved, and drawn again as soon as a
// caster moves, changes shape or stops casting: the shadow on the ground always follows the box.
TEST_P(RenderSmokeTest, TheShadowMapIsKeptOnlyWhileItsCastersAndLightStandStill) {
    Camera* cam = AddCamera({0, 14, -0.01f}, {0, 0, 0}); // looking straight down
    cam->clearFlags = CameraClear::SolidColor;
    GameObject* sun = device_->CreateObject("Sun");
    sun->transform().SetEulerAngles({90, 0, 0});
    sun->AddComponent<Light>()->shadowStrength = 1.0f;
    render_->Settings().fog = false;
    AddMesh("Ground", MeshBuilder::Plane(40, 40), Colored({0.8f, 0.8f, 0.8f, 1}), {0, 0, 0});
    // Seen from above the camera sees only the roof, not the ground under it; the roof is on a
    // layer it does not draw, so its shadow is what shows.
    cam->cullingMask = ~(1u << 5);
    // With the sun straight overhead the shadow lies directly below: a roof 2 wide at x = -3
    // darkens the ground from -4 to -2.
    GameObject* roof = AddMesh("Roof", MeshBuilder::Box({2, 0.2f, 2}), Colored({1, 0, 0, 1}), {-3, 3, 0});
    roof->SetLayer(5);
    // Takes a fresh picture on each call and reads the green channel at the ground point with this
    // x, as brightness on a grey surface.
    auto groundAt = [&](float x) {
        Picture p = Shoot();
        Vector3 at = cam->WorldToScreenPoint({x, 0, 0});
        return p.At(at.x, at.y).g;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool redrawn;
        float shadowX; // where the shadow lies afterwards
    };
    // The cases run in order on one scene, and each starts from the state the previous one left.
    // The two that change nothing come right after a redraw, so they must reuse the map.
    const std::vector<Case> cases = {
        {"first frame", [] {}, true, -3},
        {"nothing moved", [] {}, false, -3},
        {"the roof moved", [&] { roof->transform().SetPosition({3, 3, 0}); }, true, 3},
        {"still again", [] {}, false, 3},
        {"the roof's mesh was rebuilt larger",
         [&] {
             auto* r = roof->GetComponent<MeshRenderer>();
             auto bigger = MeshBuilder::Box({4, 0.2f, 4});
             // The mesh is edited in place, so its pointer stays the same and MarkChanged has to
             // announce the new shape. Both boxes share one layout, so the old indices still fit.
             // The wider roof covers x from 1 to 5; the probe at 4.5 was outside the old span of 2
             // to 4.
             r->mesh->positions = bigger->positions;
             r->mesh->MarkChanged();
         },
         true, 4.5f},
        {"the roof stopped casting", [&] { roof->GetComponent<MeshRenderer>()->castShadows = false; }, true, 99},
        {"the sun turned", [&] {
             roof->GetComponent<MeshRenderer>()->castShadows = true;
             // One degree off vertical moves the shadow of a roof 3 up by only about 0.05, so the
             // probe at 3 stays valid while the light's direction has changed.
             sun->transform().SetEulerAngles({89, 0, 0});
         }, true, 3},
    };
    for (const Case& c : cases) {
        c.change();
        device_->Step(1.0f / 60.0f);
        EXPECT_EQ(render_->Stats().shadowMapsReused, c.redrawn ? 0 : 1) << c.what;
        // Holds for reused maps as well, and after the roof stops casting, when the remaining
        // ground still counts as a caster.
        EXPECT_GT(render_->Stats().shadowDrawCalls, 0) << c.what;
        // The value 99 stands for no shadow at all, so there is nothing dark to look for.
        if (c.shadowX < 50) EXPECT_LT(groundAt(c.shadowX), 0.6f) << c.what << ": shadowed under the roof";
        // A spot is expected to be lit only if it is more than 2.5 from the shadow's probe. With
        // the probe at 4.5, x = 3 is 1.5 away and is left out, while -3 is checked.
        for (float lit : {-3.0f, 3.0f})
            if (std::fabs(lit - c.shadowX) > 2.5f) EXPECT_GT(groundAt(lit), 0.6f) << c.what << ": lit at " << lit;
    }
}

// The sky is drawn after the opaque surfaces, only where none is; whatever blends still blends
// over it, and an opaque surface that writes no depth is not painted over.
TEST_P(RenderSmokeTest, TheSkyShowsOnlyWhereNothingIsAndSeeThroughBlendsOverIt) {
    Camera* cam = AddCamera({0, 0, -10}, {0, 0, 0});
    render_->Settings().fog = false;
    // depthWrite is assigned after SetTransparent, so the caller's value is the one that stays.
    auto unlit = [](Color c, bool transparent, bool depthWrite) {
        auto m = Colored(c);
        m->unlit = true;
        if (transparent) m->SetTransparent(true);
        m->depthWrite = depthWrite;
        return m;
    };
    auto pane = MeshBuilder::Quad(1.5f, 1.5f);
    AddMesh("Opaque", pane, unlit({1, 0, 0, 1}, false, true), {-3, 0, 0});
    AddMesh("NoDepth", pane, unlit({0, 1, 0, 1}, false, false), {0, 0, 0});
    AddMesh("Glass", pane, unlit({0, 0, 1, 0.5f}, true, false), {3, 0, 0});
    device_->Step(1.0f / 60.0f);
    Picture p = Shoot();
    auto at = [&](float x) {
        Vector3 s = cam->WorldToScreenPoint({x, 0, 0});
        return p.At(s.x, s.y);
    };
    // The panes are 1.5 wide, so the glass ends at x = 3.75 and 5.5 is open sky. The camera looks
    // level, so all four samples lie on the horizon row and the open one tells what sky is behind
    // the glass.
    Color red = at(-3), green = at(0), glass = at(3), open = at(5.5f);
    EXPECT_GT(red.r, 0.95f);
    EXPECT_LT(red.b, 0.05f) << "the sky does not cover an opaque surface";
    EXPECT_GT(green.g, 0.95f);
    EXPECT_LT(green.b, 0.05f) << "nor one that writes no depth";
    EXPECT_GT(open.b, open.r + 0.05f) << "the sky where nothing is";
    // At an alpha of 0.5 the result is half pane and half background: a sky blue of 0.8 gives 0.5
    // + 0.4 = 0.9. Red has no share from the pane, so only half of the sky's red is left.
    EXPECT_NEAR(glass.b, 0.5f + 0.5f * open.b, 0.04f) << "half blue over the sky";
    EXPECT_NEAR(glass.r, 0.5f * open.r, 0.04f) << "half blue over the sky";
}

TEST_P(RenderSmokeTest, OverlayDrawsAfterTheSceneAndBeforeTheScreenshot) {
    AddCamera({0, 2, -6}, {0, 0.5f, 0});
    AddMesh("RedBox", MeshBuilder::Box(), Colored({0.9f, 0.1f, 0.1f, 1}), {0, 0.5f, 0});
    int calls = 0;
    int fbW = 0, fbH = 0;
    // The callback writes to locals by reference, so no frame may be stepped once they are out of
    // scope.
    render_->AddOverlayPass([&](int w, int h) {
        ++calls;
        fbW = w;
        fbH = h;
        // glClear obeys the scissor box, which confines the yellow to the 20 by 20 pixels in the
        // bottom left corner. The test is switched off again so that it does not clip later
        // drawing.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 20, 20);
        glClearColor(1, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    });
    device_->Step(1.0f / 60.0f);
    device_->Step(1.0f / 60.0f);
    // One call for each of the two steps, counted before the screenshot is taken.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(fbW, render_->ScreenWidth());
    EXPECT_EQ(fbH, render_->ScreenHeight());
    Picture p = Shoot();
    Color corner = p.At(5, 5);
    EXPECT_GT(corner.r, 0.95f);
    EXPECT_GT(corner.g, 0.95f);
    EXPECT_LT(corner.b, 0.05f);
}

TEST_P(RenderSmokeTest, MirrorCameraFillsItsRenderTexture) {
    Camera* cam = AddCamera({0, 1, -4}, {0, 1, 0});
    AddSun();
    // The mirror camera looks at a red box placed far off to the side of the main view.
    AddMesh("RedBox", MeshBuilder::Box({2, 2, 2}), Colored({0.9f, 0.1f, 0.1f, 1}), {50, 1, 5});
    GameObject* mc = device_->CreateObject("MirrorCamera");
    mc->transform().SetPosition({50, 1, 0});
    // It sits at x = 50 and looks along +z at the box 5 units ahead, out of reach of the main
    // camera. Red in the middle of the screen can therefore only have come through the texture.
    Camera* mirrorCam = mc->AddComponent<Camera>();
    mirrorCam->targetTexture = std::make_shared<RenderTexture>(128, 128);
    auto mirrorMat = std::make_shared<Material>();
    // Camera and material hold the same texture object: one draws into it, the other samples it.
    mirrorMat->mainTexture = mirrorCam->targetTexture;
    mirrorMat->unlit = true;
    GameObject* mirror = AddMesh("Mirror", MeshBuilder::Quad(2, 2), mirrorMat, {0, 1, 0});
    mirror->AddComponent<Outline>()->width = 3;
    // Two frames make sure that the texture has been filled before the last main view samples it,
    // whichever camera draws first.
    for (int i = 0; i < 2; ++i)
        device_->Step(1.0f / 60.0f);
    EXPECT_EQ(render_->Stats().cameras, 2);
    Picture p = Shoot();
    Vector3 centre = cam->WorldToScreenPoint({0, 1, 0});
    Color c = p.At(centre.x, centre.y);
    EXPECT_GT(c.r, 0.6f);
    EXPECT_LT(c.g, 0.3f);
    EXPECT_EQ(Camera::Main(*device_), cam) << "a texture camera is never the main one";
    // The outline rim sits just outside the quad's right edge.
    Vector3 edge = cam->WorldToScreenPoint({1, 1, 0});
    bool rimFound = false;
    // Scans from one pixel inside the edge to five outside, since rounding can shift a rim 3
    // pixels wide. One yellowish pixel is enough.
    for (float dx = -1; dx <= 5; dx += 1) {
        Color rim = p.At(edge.x + dx, edge.y + 10);
        rimFound = rimFound || (rim.r > 0.8f && rim.g > 0.6f && rim.b < 0.4f);
    }
    EXPECT_TRUE(rimFound) << "no outline colour next to the quad's edge";
    Color outside = p.At(edge.x + 12, edge.y + 10);
    EXPECT_LT(outside.r, 0.7f) << "the rim is only a few pixels wide";
}

// See-through surfaces batch like opaque ones: one call per mesh and material, the batches far to
// near, so the nearer colour stays on top wherever batches overlap.
TEST_P(RenderSmokeTest, SeeThroughBatchesDrawOncePerMaterialFarBatchesFirst) {
    Camera* cam = AddCamera({0, 0, -10}, {0, 0, 0});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    render_->Settings().fog = false;
    auto pane = MeshBuilder::Quad(0.9f, 0.9f);
    auto glass = [](Color c) {
        auto m = Colored(c);
        m->unlit = true;
        m->SetTransparent(true);
        return m;
    };
    // At an alpha of 0.6 the nearer colour keeps 0.6 and the one behind shows 0.6 * 0.4 = 0.24, a
    // gap of 0.36 against the 0.2 demanded below. Drawn in the wrong order, the two values would
    // trade places.
    auto red = glass({1, 0, 0, 0.6f}), blue = glass({0, 0, 1, 0.6f});
    // Rows of panes one behind the other; which row is near is swapped on the second round.
    std::vector<GameObject*> panes;
    for (int round = 0; round < 2; ++round) {
        for (GameObject* g : panes)
            device_->Destroy(g);
        // Without this frame the old panes would still be there and would be counted with the new
        // ones.
        if (!panes.empty()) device_->Step(1.0f / 60.0f); // destroyed at the end of that frame
        panes.clear();
        float redZ = round == 0 ? 0.0f : 3.0f, blueZ = round == 0 ? 3.0f : 0.0f;
        for (int i = 0; i < 10; ++i) {
            // Centres run from -4.5 to 4.5 one unit apart, so panes 0.9 wide leave gaps and do not
            // overlap within a row.
            float x = -4.5f + float(i);
            panes.push_back(AddMesh("Red", pane, red, {x, 0, redZ}));
            panes.push_back(AddMesh("Blue", pane, blue, {x, 0, blueZ}));
        }
        device_->Step(1.0f / 60.0f);
        EXPECT_EQ(render_->Stats().drawCalls, 2) << "20 panes, two materials";
        EXPECT_EQ(render_->Stats().instances, 20);
        Picture p = Shoot();
        // x = 0.5 is the centre of the sixth pane. The line of sight passes x = 0.65 at depth z =
        // 3, still inside the pane behind, so both colours contribute here.
        Vector3 at = cam->WorldToScreenPoint({0.5f, 0, 0});
        Color c = p.At(at.x, at.y);
        if (round == 0)
            EXPECT_GT(c.r, c.b + 0.2f) << "red in front of blue";
        else
            EXPECT_GT(c.b, c.r + 0.2f) << "blue in front of red";
    }
}

// Within one batch the instances go far to near: with depth writes on, a nearer pane drawn first
// would hide the ones behind it, so every layer showing proves the order.
TEST_P(RenderSmokeTest, SeeThroughInstancesOfOneBatchBlendFarToNear) {
    Camera* cam = AddCamera({0, 0, -10}, {0, 0, 0});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    render_->Settings().fog = false;
    auto m = Colored({1, 0, 0, 0.3f});
    m->unlit = true;
    m->SetTransparent(true);
    // Turned back on after SetTransparent, since the depth test is what exposes a wrong order
    // here.
    m->depthWrite = true;
    auto pane = MeshBuilder::Quad(2, 2);
    for (float z : {1.0f, 3.0f, 0.0f, 2.0f}) // made in no particular order
        AddMesh("Layer", pane, m, {0, 0, z});
    device_->Step(1.0f / 60.0f);
    EXPECT_EQ(render_->Stats().drawCalls, 1);
    Picture p = Shoot();
    Vector3 at = cam->WorldToScreenPoint({0, 0, 0});
    // Each layer lets 70 % of what is behind it through, so red grows from 0.3 to 0.51, 0.657 and
    // 0.76. If the nearest pane were drawn first, the others would fail the depth test and red
    // would stay at 0.3.
    float expected = 1.0f - std::pow(0.7f, 4.0f); // four layers of 30 % red over black
    EXPECT_NEAR(p.At(at.x, at.y).r, expected, 0.04f);
}

TEST_P(RenderSmokeTest, WaterIsTranslucentAndMoves) {
    Camera* cam = AddCamera({0, 3, -5}, {0, 0, 0});
    AddSun();
    ASSERT_TRUE(render_->LoadMaterials(std::string(BRAMBLE_SOURCE_DIR) + "/content/materials.json"));
    // The floor is 0.2 thick around y = -0.6, so its top lies half a unit under the water and does
    // not cut through it.
    AddMesh("RedFloor", MeshBuilder::Box({20, 0.2f, 20}), Colored({0.9f, 0.1f, 0.1f, 1}), {0, -0.6f, 0});
    AddMesh("Sea", MeshBuilder::Plane(20, 20, 40), render_->Materials().Get("Materials/Water"), {0, 0, 0});
    device_->Step(1.0f / 60.0f);
    Picture a = Shoot();
    // Moves time on by 0.9 s in all with the scene and camera unchanged, so differences between
    // the two pictures come from the water.
    for (int i = 0; i < 3; ++i)
        device_->Step(0.3f);
    Picture b = Shoot();
    Vector3 s = cam->WorldToScreenPoint({0, 0, 0});
    Color c = a.At(s.x, s.y);
    EXPECT_GT(c.r, 0.15f) << "the red floor shows through";
    EXPECT_GT(c.b, 0.15f) << "tinted by the water";
    size_t changed = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch)
            if (std::abs(int(a.rgba[i + size_t(ch)]) - int(b.rgba[i + size_t(ch)])) >= 2) {
                // A pixel counts once, however many of its channels differ by 2 levels or more;
                // the break leaves only the channel loop.
                ++changed;
                break;
            }
    // The array holds four bytes a pixel, so this asks for more than one pixel in fifty: 1152 of
    // the 57600 in a 320 by 180 picture.
    EXPECT_GT(changed, a.rgba.size() / 4 / 50) << "waves move the surface over time";
}

TEST_P(RenderSmokeTest, F12SavesAScreenshotInTheDataFolder) {
    AddCamera({0, 2, -6}, {0, 0.5f, 0});
    AddMesh("RedBox", MeshBuilder::Box(), Colored({0.9f, 0.1f, 0.1f, 1}), {0, 0.5f, 0});
    auto dir = device_->Data().Path();
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (auto& f : std::filesystem::directory_iterator(dir, ec))
        if (f.path().filename().string().rfind("screenshot-", 0) == 0) std::filesystem::remove(f.path());
    // The key press is queued as a whole input frame, and the next step picks it up.
    InputFrame press;
    press.keysHeld = {KeyCode::F12};
    device_->GetModule<InputModule>()->QueueFrame(press);
    device_->Step(1.0f / 60.0f);
    int shots = 0;
    for (auto& f : std::filesystem::directory_iterator(dir, ec)) {
        if (f.path().filename().string().rfind("screenshot-", 0) != 0) continue;
        ++shots;
        EXPECT_EQ(ReadPng(f.path().string()).w, render_->ScreenWidth());
        std::filesystem::remove(f.path());
    }
    EXPECT_EQ(shots, 1);
    // No new input is queued for this frame, and the log may hold at most one saved line after it.
    device_->Step(1.0f / 60.0f);
    EXPECT_FALSE(device_->GetLog().Count("screenshot saved") > 1) << "holding F12 takes one picture";
}

TEST_P(RenderSmokeTest, OutlineShowsThroughWallsUnlessVisibleOnly) {
    AddCamera({0, 1, -6}, {0, 1, 0});
    AddSun();
    // The wall stands at z = -2, between the camera at -6 and the box at 2, and is large enough to
    // hide the box entirely.
    GameObject* wall =
        AddMesh("Wall", MeshBuilder::Box({6, 4, 0.2f}), Colored({0.5f, 0.5f, 0.5f, 1}), {0, 1, -2});
    GameObject* box = AddMesh("Target", MeshBuilder::Box(), Colored({0.2f, 0.6f, 0.2f, 1}), {0, 1, 2});
    auto* outline = box->AddComponent<Outline>();
    outline->color = {1, 0, 1, 1};
    outline->width = 4;
    // Steps a frame first, so that a change of mode, wall or outline shows in the picture. The
    // limits accept only nearly pure magenta, which neither the grey wall nor the green box comes
    // near.
    auto magentaPixels = [&]() {
        device_->Step(1.0f / 60.0f);
        Picture p = Shoot();
        int n = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4)
            if (p.rgba[i] > 230 && p.rgba[i + 1] < 30 && p.rgba[i + 2] > 230) ++n;
        return n;
    };
    struct Case {
        OutlineMode mode;
        bool wallUp;
        bool seen;
    };
    for (Case c : {Case{OutlineMode::All, true, true},
                   {OutlineMode::VisibleOnly, true, false},
                   {OutlineMode::VisibleOnly, false, true}}) {
        outline->mode = c.mode;
        wall->SetActive(c.wallUp);
        int n = magentaPixels();
        // Compares two truths, so one line checks both the presence and the absence of the rim.
        // More than 20 pixels count as seen, which tolerates a few strays.
        EXPECT_EQ(n > 20, c.seen) << "mode " << int(c.mode) << (c.wallUp ? " behind a wall" : " in the open")
                                  << ": " << n << " rim pixels";
    }
    outline->SetEnabled(false);
    EXPECT_EQ(magentaPixels(), 0);
}

INSTANTIATE_TEST_SUITE_P(Api, RenderSmokeTest, test::kBothApis, test::ApiName);

// A driver without desktop OpenGL 3.3 (here: told to offer 3.0 only) gets an OpenGL ES context.
TEST(RenderFallbackTest, AutomaticChoiceFallsBackToGlesWhereDesktopGlIsMissing) {
    test::XServer x;
    if (!x.Available()) GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb could not be started";
    // The variable has to be set before the renderer creates its context, because Mesa looks at it
    // when it decides which version to offer.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
    Device device(testing::RenderDeviceOptions("render-fallback"));
    PlatformOptions po;
    po.headless = false;
    po.width = 64;
    po.height = 64;
    auto& platform = device.AddModule<PlatformModule>(device, po);
    // Stays empty when no window opened, since the renderer is then not created at all.
    std::optional<GraphicsApi> api;
    if (platform.HasWindow()) api = device.AddModule<RenderModule>(device, &platform, false).Api();
    // Restored before the skip below can return, so that later tests in this process get the
    // driver's real version.
    unsetenv("MESA_GL_VERSION_OVERRIDE");
    if (!platform.HasWindow()) GTEST_SKIP() << "an X server is there but no window opens on it";
    EXPECT_EQ(api, GraphicsApi::GLES);
    // The failed desktop attempt is logged exactly once, before the GLES context is accepted.
    EXPECT_EQ(device.GetLog().Count("no OpenGL 3.3 context"), 1);
    EXPECT_EQ(device.GetLog().Count("OpenGL ES 3"), 1) << "the renderer line names the API it got";
}

} // namespace
} // namespace bramble
