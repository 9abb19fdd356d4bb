/*
 * Renders small scenes in a 480x270 window and judges the mirror, night, depth and workshop
 * visuals by the colour of a few pixels. SetUp builds the device with its window, input and
 * renderer; a test adds objects or loads a scene, steps the device and then reads pixels, from a
 * screenshot through Shoot or straight from a texture. Checks compare channels with each other or
 * one picture with another, since exact colours would tie them to details of the lighting. In the
 * pictures y grows upwards, so a low row shows the ground and a high one the sky.
 */
#include "content/Content.h"
#include "engine/input/InputModule.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlatformModule.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/render/RenderTexture.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/UiModule.h"
#include "building/TileGridManager.h"
#include "flow/TileWorkshopScript.h"
#include "support/BothApis.h"
#include "support/Pictures.h"
#include "support/TestDevice.h"
#include "support/XServer.h"
#include "world/DayNightCycle.h"
#include "world/DepthLightingHandler.h"
#include "world/MirrorScript.h"
#include <cstdlib>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Colored;
using test::Picture;

// Windowed devices on both APIs the game ships for. The pictures are kept under
// $BRAMBLE_KEEP_SHOTS (a folder) for a person to look at.
class EnvironmentPicture : public ::testing::TestWithParam<GraphicsApi> {
protected:
    // A skip leaves the later pointers null, which TearDown copes with because resetting an empty
    // unique_ptr does nothing.
    void SetUp() override {
        if (!x_.Available()) GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb could not be started";
        device_ = std::make_unique<Device>(test::QuietOptions(dir_.Path(), "env-picture"));
        scope_ = std::make_unique<Device::Scope>(*device_);
        platform_ = &test::AddWindow(*device_, GetParam(), 480, 270);
        if (!platform_->HasWindow()) GTEST_SKIP() << "an X server is there but no window opens on it";
        input_ = &device_->AddModule<InputModule>();
        render_ = &device_->AddModule<RenderModule>(*device_, platform_, false);
        if (!render_->HasGL()) GTEST_SKIP() << "no " << GraphicsApiName(GetParam()) << " context on this display";
    }
    void TearDown() override {
        // The scope refers to the device, so it has to end first.
        scope_.reset();
        device_.reset();
    }
    Camera* AddCamera(Vector3 at, Vector3 lookAt) { return test::AddMainCamera(*device_, at, lookAt); }
    GameObject* AddMesh(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, Vector3 at) {
        return test::AddMesh(*device_, name, std::move(mesh), std::move(mat), at);
    }
    // Returns the picture read back from the written PNG, so the file that is kept is the one
    // being tested. The API suffix stops the two runs from overwriting each other in the shared
    // folder.
    Picture Shoot(const std::string& name) {
        std::filesystem::path file = dir_.Path() / (name + ".png");
        if (const char* keep = std::getenv("BRAMBLE_KEEP_SHOTS"); keep && *keep)
            file = std::filesystem::path(keep) / (name + (GetParam() == GraphicsApi::GLES ? "-gles" : "-gl") + ".png");
        // EXPECT, not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(render_->ScreenshotToFile(file.string()));
        return test::ReadPng(file.string());
    }

    // Declared first and so destroyed last: the display and the folder outlive the device that
    // uses them.
    test::XServer x_;
    test::TempDir dir_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<Device::Scope> scope_;
    PlatformModule* platform_ = nullptr;
    InputModule* input_ = nullptr;
    RenderModule* render_ = nullptr;
};

TEST_P(EnvironmentPicture, TheMirrorsTextureShowsWhatItsCameraSeesLive) {
    AddCamera({0, 1.2f, -3}, {0, 1.2f, 0});
    GameObject* sun = device_->CreateObject("Sun");
    sun->transform().SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>();
    // The mirror stands at the origin facing the main camera; its own camera looks the other
    // way, at a green block the main camera cannot see.
    GameObject* glass = AddMesh("Glass", MeshBuilder::Quad(2, 2), nullptr, {0, 1.2f, 0});
    GameObject* eye = device_->CreateObject("MirrorCamera", &glass->transform());
    // Unrotated, the camera looks along +z, away from the main camera, from just behind the glass.
    eye->transform().SetLocalPositionAndRotation({0, 0, 0.05f}, Quaternion::Identity());
    auto* mirrorCamera = eye->AddComponent<Camera>();
    GameObject* block = AddMesh("Block", MeshBuilder::Box({2, 2, 2}), Colored({0.1f, 0.85f, 0.2f, 1}), {0, 1.2f, 6});
    auto look = std::make_shared<Material>();
    // Unlit, so the surface shows the texture's colours without the sun changing them.
    look->unlit = true;
    auto* mirror = glass->AddComponent<MirrorScript>();
    mirror->mirrorCamera = mirrorCamera;
    mirror->mirrorRenderer = glass->GetComponent<MeshRenderer>();
    mirror->MaterialTemplate = look;
    device_->Step(1.0f / 60.0f);
    device_->Step(1.0f / 60.0f);

    Picture view;
    ASSERT_TRUE(mirror->Texture());
    ASSERT_TRUE(render_->ReadTexture(*mirror->Texture(), view.rgba, view.w, view.h));
    ASSERT_EQ(view.w, MirrorScript::kTextureSize);
    Color middle = view.At(view.w / 2, view.h / 2);
    // The first check rules out a black picture, the second a grey or white one, which would also
    // have plenty of green.
    EXPECT_GT(middle.g, 0.5f);
    EXPECT_GT(middle.g, 2 * middle.r) << "the block fills the middle of the mirror's view";
    Color top = view.At(view.w / 2, view.h - 3);
    EXPECT_GT(top.b, top.g * 0.9f) << "sky above it";
    Picture screen = Shoot("mirror");
    Color onGlass = screen.At(screen.w / 2, screen.h / 2);
    EXPECT_GT(onGlass.g, 2 * onGlass.r) << "the surface shows the texture";

    // Live: the block moves out of the mirror's view and the picture follows.
    block->transform().SetPosition({30, 1.2f, 6});
    device_->Step(1.0f / 60.0f);
    ASSERT_TRUE(render_->ReadTexture(*mirror->Texture(), view.rgba, view.w, view.h));
    Color after = view.At(view.w / 2, view.h / 2);
    // The 0.2 leaves room for a neutral or slightly green background, while the block's green of
    // over eight times its red would still fail.
    EXPECT_LT(after.g, 2 * after.r + 0.2f) << "no block any more";

    // Turned away from the mirror, the player sees no mirror picture: it is not drawn, and comes
    // back up to date as soon as the mirror is in view again.
    Camera* main = Camera::Main(*device_);
    main->transform().LookAt({0, 1.2f, -10});
    // The block returns in the same step in which the player turns away. The texture last showed
    // no block, so a block in it now would prove that the mirror was drawn unseen.
    block->transform().SetPosition({0, 1.2f, 6});
    device_->Step(1.0f / 60.0f);
    EXPECT_EQ(render_->Stats().camerasSkipped, 1);
    // Only the main camera was drawn in this frame.
    EXPECT_EQ(render_->Stats().cameras, 1);
    ASSERT_TRUE(render_->ReadTexture(*mirror->Texture(), view.rgba, view.w, view.h));
    Color unseen = view.At(view.w / 2, view.h / 2);
    EXPECT_LT(unseen.g, 2 * unseen.r + 0.2f) << "the picture of the last frame it was seen";
    main->transform().LookAt({0, 1.2f, 0});
    // One step has to be enough: a mirror that lagged a frame behind would still show the empty
    // view here.
    device_->Step(1.0f / 60.0f);
    EXPECT_EQ(render_->Stats().camerasSkipped, 0);
    ASSERT_TRUE(render_->ReadTexture(*mirror->Texture(), view.rgba, view.w, view.h));
    Color seen = view.At(view.w / 2, view.h / 2);
    EXPECT_GT(seen.g, 2 * seen.r) << "the block is back in the mirror";
}

TEST_P(EnvironmentPicture, NightLooksLikeNightOnTheGround) {
    AddCamera({0, 4, -10}, {0, 1, 0});
    AddMesh("Ground", MeshBuilder::Plane(60, 60), Colored({0.42f, 0.76f, 0.29f, 1}), {0, 0, 0});
    AddMesh("House", MeshBuilder::Box({2, 2, 2}), Colored({0.85f, 0.33f, 0.31f, 1}), {0, 1, 0});
    GameObject* sun = device_->CreateObject("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
    sun->AddComponent<DayNightCycle>();
    device_->Step(1.0f / 60.0f);
    Picture day = Shoot("day");
    // Forty degrees below the horizon.
    sun->transform().SetEulerAngles({220, -30, 0});
    device_->Step(1.0f / 60.0f);
    Picture night = Shoot("night");
    // Camera and objects are the same in both pictures, so the difference comes from the sun's
    // angle alone.
    EXPECT_LT(night.MeanBrightness(), 0.55f * day.MeanBrightness());
    Color sky = night.At(night.w / 2, night.h - 2);
    EXPECT_GT(sky.b, sky.r + 0.1f) << "a deep blue night sky";
    EXPECT_LT(sky.r + sky.g + sky.b, 1.2f);
    Color ground = night.At(night.w / 2, 10);
    // The ground's own blue is 0.29 / 0.76, about 0.38 of its green. A white light that was merely
    // dimmed would keep roughly that ratio, so reaching 0.5 takes bluish light.
    EXPECT_GT(ground.b, 0.5f * ground.g) << "moonlit blue, not a dim day";
    Color groundByDay = day.At(day.w / 2, 10);
    EXPECT_LT(ground.g, 0.6f * groundByDay.g);
}

TEST_P(EnvironmentPicture, DeepDownEverythingTurnsRed) {
    AddCamera({0, -56, -10}, {0, -59, 0});
    // The floor is an even grey, so any red in the picture must come from the lighting and not
    // from the material.
    AddMesh("CaveFloor", MeshBuilder::Plane(60, 60), Colored({0.6f, 0.6f, 0.6f, 1}), {0, -60, 0});
    GameObject* diver = device_->CreateObject("Diver");
    diver->transform().SetPosition({0, -59, 0});
    diver->AddComponent<DepthLightingHandler>();
    // Without fog the pixel shows the lit floor and not a fog colour laid over it.
    render_->Settings().fog = false;
    device_->Step(1.0f / 60.0f);
    device_->Step(1.0f / 60.0f);
    Picture p = Shoot("deep");
    Color floor = p.At(p.w / 2, 20);
    EXPECT_GT(floor.r, 0.3f);
    EXPECT_LT(floor.g, 0.2f * floor.r) << "only red light down here";
}

TEST_P(EnvironmentPicture, TheWorkshopDrawsTheHighlightUnderThePointer) {
    device_->AddModule<PhysicsWorld>();
    device_->AddModule<UiModule>();
    device_->AddModule<TweenModule>();
    RegisterContent(*device_);
    ASSERT_TRUE(device_->LoadSceneNow(kTileWorkshopScene));
    device_->Step(1.0f / 60.0f);
    auto* tool = device_->FindObjectOfType<TileGridManager>();
    ASSERT_TRUE(tool);
    // Puts the pointer on the middle of a cell for exactly one frame. The position is worked out
    // anew on each call from the main camera, so it stays right if the camera moves.
    auto hover = [&](std::array<int, 2> cell, unsigned buttons) {
        Vector3 s = Camera::Main(*device_)->WorldToScreenPoint(tool->CellCentre(cell));
        InputFrame f;
        f.mousePosition = Vector2{s.x, s.y};
        f.mouseButtons = buttons;
        input_->QueueFrame(f);
        device_->Step(1.0f / 60.0f);
    };
    // A wall, a roof and a machine, then the pointer over a free cell in roof mode.
    hover({2, 5}, 0);
    hover({2, 5}, 1);
    hover({2, 5}, 0);
    // The key is held for this frame only; the next hover queues a frame without it, which
    // releases it.
    input_->QueueFrame({.keysHeld = {KeyCode::Alpha3}});
    device_->Step(1.0f / 60.0f);
    hover({5, 4}, 0);
    hover({5, 4}, 1);
    hover({5, 4}, 0);
    input_->QueueFrame({.keysHeld = {KeyCode::Alpha2}});
    device_->Step(1.0f / 60.0f);
    // No button this time, so the cell stays free and only the preview and the highlight are
    // drawn.
    hover({3, 1}, 0);
    hover({3, 1}, 0);
    Picture p = Shoot("workshop");
    // Beside the roof preview, which hangs at wall height, the highlight glows green on the floor.
    Vector3 edge = Camera::Main(*device_)->WorldToScreenPoint(tool->CellCentre({3, 1}) + Vector3{0, 0.02f, -0.8f});
    Color mark = p.At(int(edge.x), int(edge.y));
    EXPECT_GT(mark.g, mark.r + 0.1f) << "the allowed highlight";
    EXPECT_GT(mark.g, mark.b + 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Api, EnvironmentPicture, test::kBothApis, test::ApiName);

} // namespace
} // namespace bramble
