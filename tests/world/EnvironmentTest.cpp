/*
 * Steps the day cycle, the depth lighting, the rope and the mirror through chosen times and poses
 * and compares the results with values worked out in the tests. The two lighting scripts write the
 * same render settings, which outlive the objects that change them, so tests keep the scene's
 * values and look for them again once the script's object is gone. Most tests step one device by
 * hand with their own step length. The last one runs a host and a visitor, because there each
 * device must answer only to its own player.
 */
#include "content/KitShapes.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/render/RenderTexture.h"
#include "player/PlayerHandler.h"
#include "support/GameScenario.h"
#include "support/TestDevice.h"
#include "world/DayNightCycle.h"
#include "world/DaylightLook.h"
#include "world/DepthLightingHandler.h"
#include "world/MirrorScript.h"
#include "world/RopeScript.h"
#include <cmath>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

// The clamp matters for nearly equal directions: rounding can push the dot product of two unit
// vectors just above 1, where acos gives NaN and every comparison with the result fails.
float AngleBetween(Vector3 a, Vector3 b) {
    float c = Vector3::Dot(a.Normalized(), b.Normalized());
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// A plain channel sum for comparing lights with each other, alpha left out: {0.4, 0.45, 0.5} gives
// 1.35.
float Brightness(Color c) {
    return c.r + c.g + c.b;
}

// A device with a headless renderer: the render settings are there, nothing is drawn.
class LitDevice : public ::testing::Test {
protected:
    LitDevice() : device(QuietOptions(dir.Path(), "lit")), scope(device) {
        render = &device.AddModule<RenderModule>(device);
    }
    // The microsecond taken off the end keeps rounding in the summed time from adding one step too
    // many: one second at 0.25 takes four steps. A span that is no multiple of dt runs over by
    // less than one step, and a zero or negative span steps nothing.
    void RunFor(double seconds, float dt = 0.05f) {
        double end = device.GetTime().time + seconds - 1e-6;
        while (device.GetTime().time < end)
            device.Step(dt);
    }
    GameObject* Sun(Vector3 euler = {50, -30, 0}) {
        GameObject* sun = device.CreateObject("Sun");
        sun->transform().SetEulerAngles(euler);
        sun->AddComponent<Light>();
        return sun;
    }

    // The order of these members matters: the device is built from the directory's path and the
    // scope from the device, and they are torn down in reverse. render points to a module that
    // belongs to the device.
    TempDir dir;
    Device device;
    Device::Scope scope;
    RenderModule* render = nullptr;
};

TEST_F(LitDevice, TheSunTurnsAboutItsOwnXAxisAtOneTurnPerRotationTime) {
    struct Case {
        float rotationTime;
        double seconds;
        float turnedDegrees;
    };
    // The expected turn is seconds / rotationTime * 360: 37.5 s at 600 s a turn gives 22.5
    // degrees, and 15 s at 60 s a turn gives 90.
    const Case cases[] = {{600, 150, 90}, {600, 300, 180}, {600, 450, 270}, {600, 600, 360}, {60, 15, 90},
                          {600, 37.5, 22.5f}};
    for (const Case& c : cases) {
        const Vector3 start{50, -30, 0};
        GameObject* sun = Sun(start);
        auto* cycle = sun->AddComponent<DayNightCycle>();
        cycle->rotationTime = c.rotationTime;
        device.Step(0.0f); // the first frame: no time has passed
        RunFor(c.seconds, 0.25f);
        // The turn is multiplied on the right, which makes it a turn about the sun's own x axis;
        // on the left it would be about the world's. Right must therefore stay where it was, while
        // Forward swings round.
        Quaternion want = Quaternion::Euler(start) * Quaternion::Euler(c.turnedDegrees, 0, 0);
        EXPECT_LT(AngleBetween(sun->transform().Forward(), want * Vector3::Forward()), 0.3f)
            << c.rotationTime << " s a turn, after " << c.seconds << " s";
        EXPECT_LT(AngleBetween(sun->transform().Right(), want * Vector3::Right()), 0.3f) << "about its own x axis";
        // The old sun has to be gone before the next case makes its own; the step of zero length
        // adds no time.
        device.Destroy(sun);
        device.Step(0.0f);
    }
}

TEST_F(LitDevice, NightIsDarkAndBlueAndTheDayLookComesBackWithTheSun) {
    // A copy, taken before the cycle exists. The reference s further down follows the live
    // settings instead, so the two can be compared at any hour.
    const RenderSettings dayScene = render->Settings();
    GameObject* sun = Sun({50, -30, 0});
    auto* cycle = sun->AddComponent<DayNightCycle>();
    Light* light = sun->GetComponent<Light>();
    const float dayIntensity = light->intensity;
    device.Step(0.02f);
    RenderSettings& s = render->Settings();
    EXPECT_NEAR(Brightness(s.ambientLight), Brightness(dayScene.ambientLight), 0.02f) << "a high sun: the scene's day";
    EXPECT_NEAR(light->intensity, dayIntensity, 0.01f);

    // 40 + 90 + 40 degrees on: the sun is 40 degrees below the horizon.
    RunFor(170.0 / 360.0 * 600.0, 0.25f);
    // The start pitch of 50 plus 170 makes 220 degrees, which is 40 below the horizon. At 600
    // seconds a turn that takes 283.3 seconds; rounding up to whole steps of 0.25 adds about 0.1
    // degree, well inside the tolerance.
    EXPECT_NEAR(cycle->SunElevation(), -40.0f, 0.5f);
    const DaylightLook night = DaylightLook::Night();
    EXPECT_NEAR(light->intensity, 0.0f, 1e-4f) << "no sunlight at night";
    EXPECT_LT(Brightness(s.ambientLight), 0.6f * Brightness(dayScene.ambientLight));
    EXPECT_GT(s.ambientLight.b, s.ambientLight.r) << "moonlight is blue";
    EXPECT_NEAR(s.skyZenith.b, night.skyZenith.b, 0.01f);
    EXPECT_NEAR(s.skyHorizon.r, night.skyHorizon.r, 0.01f);
    EXPECT_NEAR(s.fogColor.g, s.skyHorizon.g, 0.01f) << "far things melt into the night sky";

    // Round to the start: the scene's own day again.
    RunFor(190.0 / 360.0 * 600.0, 0.25f);
    EXPECT_NEAR(cycle->SunElevation(), 50.0f, 0.5f);
    EXPECT_NEAR(light->intensity, dayIntensity, 0.01f);
    EXPECT_NEAR(s.skyZenith.b, dayScene.skyZenith.b, 0.01f);
    EXPECT_NEAR(Brightness(s.ambientLight), Brightness(dayScene.ambientLight), 0.02f);

    // The settings outlive the scene: the cycle's end puts the day back, whatever the hour.
    RunFor(150, 0.25f);
    device.Destroy(sun);
    device.Step(0.02f);
    // The tolerance is much tighter than the 0.01 used while the cycle ran: the kept values
    // themselves must be back, not a look reckoned for a sun near its starting height.
    EXPECT_NEAR(s.skyZenith.b, dayScene.skyZenith.b, 1e-4f);
    EXPECT_NEAR(s.ambientLight.r, dayScene.ambientLight.r, 1e-4f);
}

TEST(DaylightLook, DawnGlowsWarmAtTheHorizonAndTheDayShareRisesSteadily) {
    DaylightLook day;
    day.sunIntensity = 1;
    // White sunlight and a horizon with more blue than red: if red leads in the result, the warmth
    // comes from the dawn and not from the day passed in.
    day.sunColor = Color::White();
    day.ambient = {0.4f, 0.45f, 0.5f, 1};
    day.skyZenith = {0.36f, 0.72f, 0.94f, 1};
    day.skyHorizon = {0.8f, 0.93f, 1, 1};
    day.skyColor = day.skyHorizon;
    day.fogColor = day.skyHorizon;
    DaylightLook dawn = DaylightLook::At(1.0f, day);
    EXPECT_GT(dawn.skyHorizon.r, dawn.skyHorizon.b) << "warm at the horizon";
    EXPECT_GT(dawn.sunColor.r, dawn.sunColor.b) << "a low sun is warm";
    // Below any share, so that the first comparison passes; after that each share is held against
    // the one two degrees lower.
    float last = -1;
    for (float e = -30; e <= 30; e += 2) {
        float share = DaylightLook::DayShare(e);
        EXPECT_GE(share, last) << e;
        last = share;
    }
    EXPECT_FLOAT_EQ(DaylightLook::DayShare(-30), 0);
    EXPECT_FLOAT_EQ(DaylightLook::DayShare(30), 1);
}

// The deep lighting changes only at a check, so within one check interval of crossing the depth
// and back, and never at once between checks.
TEST_F(LitDevice, DepthLightingSwitchesWithinOneCheckIntervalOfCrossingAndBack) {
    struct Case {
        const char* what;
        float startY;
        double crossAt;
        float toY;
        bool deepAfter;
    };
    // A depth of exactly -50 counts as shallow: the last case climbs from -80 to -50 and must
    // switch back, while -51 is already deep.
    const Case cases[] = {
        {"dive early in an interval", 0, 3.0, -60, true},
        {"dive just before a check", 0, 9.5, -51, true},
        {"dive in a later interval", 5, 23.0, -200, true},
        {"climb out", -80, 12.0, -49, false},
        {"climb to exactly the threshold", -80, 4.0, -50, false},
    };
    const Color sceneAmbient = render->Settings().ambientLight;
    const float sceneReflection = render->Settings().reflectionIntensity;
    for (const Case& c : cases) {
        GameObject* diver = device.CreateObject("Diver");
        diver->transform().SetPosition({0, c.startY, 0});
        auto* sound = diver->AddComponent<AudioSource>();
        sound->clip = AudioClip::Tone(60, 2);
        // Looped, so that the sound cannot simply run out: if it is silent after the climb, it was
        // stopped.
        sound->loop = true;
        auto* depth = diver->AddComponent<DepthLightingHandler>();
        depth->caveambience = sound;
        device.Step(0.05f);
        EXPECT_EQ(depth->isInDeepArea, c.startY < -50) << c.what << ": the first check comes at once";

        RunFor(c.crossAt - device.GetTime().time);
        diver->transform().SetPosition({0, c.toY, 0});
        double crossed = device.GetTime().time;
        double switched = -1;
        bool sawLateStep = false;
        // The wait is bounded at half a second past the interval, so a switch that never comes
        // fails the assertion below instead of hanging the test. Only the first matching step is
        // recorded.
        while (device.GetTime().time < crossed + depth->checkInterval + 0.5) {
            device.Step(0.05f);
            if (switched < 0 && depth->isInDeepArea == c.deepAfter) switched = device.GetTime().time;
            sawLateStep = true;
        }
        ASSERT_TRUE(sawLateStep);
        ASSERT_GE(switched, 0) << c.what << ": never switched";
        // The 0.06 allows for one step of 0.05 and rounding. The lower bound of 0.1 is two steps,
        // so a handler that reacted on the very next step, at 0.05, would fail.
        EXPECT_LE(switched - crossed, depth->checkInterval + 0.06) << c.what;
        EXPECT_GT(switched - crossed, 0.1) << c.what << ": the change waits for the next check";

        RenderSettings& s = render->Settings();
        if (c.deepAfter) {
            EXPECT_EQ(s.ambientLight, depth->deepAmbientColor) << c.what;
            EXPECT_FLOAT_EQ(s.reflectionIntensity, 0.1f) << c.what;
            EXPECT_TRUE(sound->IsPlaying()) << c.what << ": the cave sound plays";
        } else {
            EXPECT_EQ(s.ambientLight, sceneAmbient) << c.what << ": the remembered light is back";
            EXPECT_FLOAT_EQ(s.reflectionIntensity, sceneReflection) << c.what;
            EXPECT_FALSE(sound->IsPlaying()) << c.what;
        }
        // Leaving the scene deep down must not keep the cave's light.
        device.Destroy(diver);
        device.Step(0.05f);
        EXPECT_EQ(s.ambientLight, sceneAmbient) << c.what;
        EXPECT_FLOAT_EQ(s.reflectionIntensity, sceneReflection) << c.what;
    }
}

TEST_F(LitDevice, TheDayCycleLeavesTheCaveItsRedLight) {
    GameObject* sun = Sun();
    sun->AddComponent<DayNightCycle>();
    GameObject* diver = device.CreateObject("Diver");
    auto* depth = diver->AddComponent<DepthLightingHandler>();
    // A short interval brings many checks into the 30 seconds, during which both scripts are
    // active on the same settings and the cave's colour has to win.
    depth->checkInterval = 1;
    device.Step(0.05f);
    diver->transform().SetPosition({0, -70, 0});
    RunFor(30, 0.25f);
    EXPECT_TRUE(depth->isInDeepArea);
    EXPECT_EQ(render->Settings().ambientLight, depth->deepAmbientColor) << "while the sun goes on turning";
    diver->transform().SetPosition({0, 0, 0});
    // Two intervals, so at least one check falls after the climb.
    RunFor(2, 0.25f);
    EXPECT_FALSE(depth->isInDeepArea);
    EXPECT_NE(render->Settings().ambientLight, depth->deepAmbientColor);
    // The cave's light is pure red, as the network test below expects, so a green share can only
    // come from the day's look.
    EXPECT_GT(render->Settings().ambientLight.g, 0.1f) << "the hour's own light";
}

TEST_F(LitDevice, ARopeSpansItsEndsHangingDownAndStaysWithAnEndMissing) {
    GameObject* a = device.CreateObject("A");
    GameObject* b = device.CreateObject("B");
    // The ends are 4 apart in x and 1 in y, so d is the root of 17, about 4.12. The rope must then
    // sit at (3, 2.5, 3) with a y scale of about 5.15.
    a->transform().SetPosition({1, 2, 3});
    b->transform().SetPosition({5, 3, 3});
    GameObject* rope = device.CreateObject("Rope");
    auto mesh = KitShapes::Rope(RopeScript::kModelLength, 0.05f, 0.3f, 6, 10);
    rope->AddComponent<MeshRenderer>(mesh, nullptr);
    rope->transform().SetLocalScale({1, 1, 1});
    auto* script = rope->AddComponent<RopeScript>();
    script->pointA = a;
    script->pointB = b;
    device.Step(0.02f);
    Vector3 from = a->transform().Position(), to = b->transform().Position();
    float d = Vector3::Distance(from, to);
    EXPECT_LT(Vector3::Distance(rope->transform().Position(), (from + to) * 0.5f), 1e-4f);
    EXPECT_NEAR(rope->transform().LocalScale().y, 1.25f * d, 1e-4f);
    // Only the long axis is stretched; a wider span must not make the rope thicker.
    EXPECT_FLOAT_EQ(rope->transform().LocalScale().x, 1);
    EXPECT_LT(AngleBetween(rope->transform().Up(), to - from), 0.01f) << "its long axis runs along the rope";

    // The model's ends meet the points and its middle hangs below the straight line.
    Matrix4x4 m = rope->transform().LocalToWorldMatrix();
    float lowestSag = 0;
    for (Vector3 p : mesh->positions) {
        Vector3 w = m.MultiplyPoint3x4(p);
        // t is the share of the way from one end to the other, 0 at from and 1 at to. Projecting
        // the vertex onto the line gives the point it is measured against.
        float t = Vector3::Dot(w - from, (to - from).Normalized()) / d;
        Vector3 onLine = from + (to - from) * t;
        // Only the middle fifth counts, and a drop is positive. A rope bulging upwards leaves the
        // value at 0 and fails.
        if (t > 0.4f && t < 0.6f) lowestSag = std::max(lowestSag, onLine.y - w.y);
    }
    EXPECT_GT(lowestSag, 0.2f) << "the middle sags downwards";
    float nearA = 1e9f, nearB = 1e9f;
    for (Vector3 p : mesh->positions) {
        Vector3 w = m.MultiplyPoint3x4(p);
        nearA = std::min(nearA, Vector3::Distance(w, from));
        nearB = std::min(nearB, Vector3::Distance(w, to));
    }
    EXPECT_LT(nearA, 0.08f);
    EXPECT_LT(nearB, 0.08f);

    // Follows a moving end; with an end gone it stays put.
    b->transform().SetPosition({5, 3, 9});
    device.Step(0.02f);
    EXPECT_LT(AngleBetween(rope->transform().Up(), b->transform().Position() - from), 0.01f);
    Vector3 kept = rope->transform().Position();
    Vector3 keptScale = rope->transform().LocalScale();
    // The remaining end is moved after the other is destroyed; a script still following it would
    // shift or stretch the rope, so place and scale must match exactly.
    device.Destroy(b);
    device.Step(0.02f);
    a->transform().SetPosition({-10, 0, 0});
    device.Step(0.02f);
    EXPECT_EQ(rope->transform().Position(), kept);
    EXPECT_EQ(rope->transform().LocalScale(), keptScale);
}

TEST_F(LitDevice, TheMirrorGivesItsCameraATextureAndItsSurfaceACopyOfTheTemplate) {
    GameObject* eye = device.CreateObject("MirrorCamera");
    auto* camera = eye->AddComponent<Camera>();
    GameObject* glass = device.CreateObject("Glass");
    auto* surface = glass->AddComponent<MeshRenderer>(MeshBuilder::Quad(1, 1), nullptr);
    auto look = std::make_shared<Material>();
    look->color = {0.9f, 0.95f, 1, 1};
    // Set on the template so that the copy can be seen to have taken it over. The template gets no
    // texture, so one found there later would mean the script had written to the shared material.
    look->unlit = true;
    auto* mirror = glass->AddComponent<MirrorScript>();
    mirror->mirrorCamera = camera;
    mirror->mirrorRenderer = surface;
    mirror->MaterialTemplate = look;
    device.Step(0.02f);
    auto texture = mirror->Texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 1000);
    EXPECT_EQ(texture->Height(), 1000);
    EXPECT_TRUE(texture->HasDepth());
    EXPECT_EQ(camera->targetTexture, texture);
    ASSERT_TRUE(mirror->mirrorMaterial);
    EXPECT_EQ(surface->GetMaterial(), mirror->mirrorMaterial);
    EXPECT_NE(mirror->mirrorMaterial, look) << "a copy: the template stays as it is";
    EXPECT_EQ(mirror->mirrorMaterial->mainTexture, texture);
    EXPECT_FALSE(look->mainTexture);
    EXPECT_TRUE(mirror->mirrorMaterial->unlit);
    EXPECT_NE(Camera::Main(device), camera) << "a texture camera is never the main one";
}

// A standing glass facing -z at (0, 1.5, 0), its camera set to look out of it, and a viewer: the
// mirror camera stands at the viewer's reflection, looking at the glass, sees the glass and only
// what is in front of it, follows the viewer, and goes back to its own pose when nobody is in front.
TEST_F(LitDevice, TheMirrorCameraFollowsTheViewerReflectedInTheGlass) {
    GameObject* mirrorRoot = device.CreateObject("Mirror");
    mirrorRoot->transform().SetPosition({0, 1.5f, 0});
    GameObject* glass = device.CreateObject("Glass", &mirrorRoot->transform());
    auto* surface = glass->AddComponent<MeshRenderer>(MeshBuilder::Quad(2, 2), nullptr);
    GameObject* eye = device.CreateObject("MirrorCamera", &mirrorRoot->transform());
    // Local to the root at height 1.5, so the rest place in the world is (0, 1.5, -0.05), which
    // the case behind the glass expects. The half turn makes the camera face -z.
    const Vector3 restAt{0, 0, -0.05f};
    eye->transform().SetLocalPositionAndRotation(restAt, Quaternion::Euler(0, 180, 0));
    auto* camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 70;
    auto* mirror = mirrorRoot->AddComponent<MirrorScript>();
    mirror->mirrorCamera = camera;
    mirror->mirrorRenderer = surface;
    GameObject* viewerObject = device.CreateObject("Viewer");
    viewerObject->SetTag("MainCamera");
    viewerObject->AddComponent<Camera>();

    // The glass lies in the plane z = 0, so the reflection only flips z: a viewer at (3, 2.5, -2)
    // puts the camera at (3, 2.5, 2). The order of the cases matters: the one behind the glass
    // follows reflecting ones, so it shows the rest pose being restored, and the last shows the
    // reflection resuming.
    struct Case {
        const char* where;
        Vector3 viewer;
        bool reflects;
        Vector3 expected; // the mirror camera's place
    } cases[] = {
        {"straight in front", {0, 1.5f, -4}, true, {0, 1.5f, 4}},
        {"to one side and above", {3, 2.5f, -2}, true, {3, 2.5f, 2}},
        {"far off", {-10, 1.5f, -20}, true, {-10, 1.5f, 20}},
        {"behind the glass", {0, 1.5f, 3}, false, {0, 1.5f, -0.05f}},
        {"back in front", {1, 1.5f, -1}, true, {1, 1.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        viewerObject->transform().SetPosition(c.viewer);
        device.Step(0.02f);
        const Vector3 at = camera->transform().Position();
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(at.z, c.expected.z, 1e-3f);
        if (!c.reflects) {
            EXPECT_LT(AngleBetween(camera->transform().Forward(), {0, 0, -1}), 0.1f) << "its own way out of the glass";
            EXPECT_FLOAT_EQ(camera->fieldOfView, 70);
            EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.3f);
            // The checks below hold only for a camera at the viewer's reflection.
            continue;
        }
        const Vector3 toGlass = Vector3{0, 1.5f, 0} - at;
        EXPECT_LT(AngleBetween(camera->transform().Forward(), toGlass), 0.1f) << "looks at the glass";
        // The glass's centre lies just beyond the near plane, and its edges inside the picture.
        EXPECT_NEAR(camera->nearClipPlane, toGlass.Magnitude() - 0.05f, 1e-3f);
        // The quad is 2 by 2 around (0, 1.5, 0), so its corner is at (1, 2.5, 0) and this point
        // lies just inside it.
        const Vector3 corner = camera->WorldToViewportPoint({0.9f, 2.4f, 0});
        EXPECT_TRUE(corner.x > 0 && corner.x < 1 && corner.y > 0 && corner.y < 1) << "the glass is in view";
        // Four times the camera's distance above the centre: seen straight on, about 76 degrees
        // off the axis, so it must fall outside the picture.
        const Vector3 beyond = camera->WorldToViewportPoint({0, 1.5f + 4 * toGlass.Magnitude(), 0});
        EXPECT_FALSE(beyond.y > 0 && beyond.y < 1) << "not much more than the glass";
    }
}

// In a network game each device lights its own world from its own player: a visitor diving
// turns the visitor's device red, and nothing changes on the host's.
TEST(DepthLightingNetwork, OnlyThePlayerOfThisDeviceChangesItsLight) {
    TempDir dir;
    NetworkGame net(dir.Path());
    GameDevice& host = net.AddHost();
    GameDevice& visitor = net.AddVisitor("visitor");
    ASSERT_TRUE(net.PlayTogether());
    auto ambient = [](GameDevice& g) { return g->GetModule<RenderModule>()->Settings().ambientLight; };
    const Color red{1, 0, 0, 1};
    // Checked before the dive, since otherwise a red light afterwards would prove nothing.
    ASSERT_NE(ambient(host), red);
    // Past the loading screen, which puts each player on the spawn as it goes.
    for (int i = 0; i < 600 && !(host.Game()->GameDoneLoading && visitor.Game()->GameDoneLoading); ++i)
        net.StepAll();
    net.StepAll(120);
    ASSERT_TRUE(net.PutPlayer(1, {0, -80, 0}));
    // Eleven seconds at 60 frames each, because the light changes only at a check and one has to
    // fall after the dive.
    net.StepAll(int(11.0 * 60));
    EXPECT_EQ(ambient(visitor), red) << "the visitor's own player is deep down";
    EXPECT_NE(ambient(host), red) << "the host sees the visitor dive; its own light stays";
    // Counts deep handlers over all players on the host, the visitor's copy included. That copy is
    // far down as well, yet it must not count as deep there, so the sum stays 0.
    int deepOnHost = 0;
    host.With([&] {
        for (auto* h : host->FindObjectsOfType<DepthLightingHandler>())
            deepOnHost += h->isInDeepArea;
    });
    EXPECT_EQ(deepOnHost, 0);
}

} // namespace
} // namespace bramble
