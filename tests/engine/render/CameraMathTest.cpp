/*
 * Checks the camera's conversions between world, screen, viewport and ray against values that can
 * be worked out by hand. The fixture places one main camera on a headless device, and each test
 * projects known points and either compares pixels or converts back and measures the error. Screen
 * x and y are pixels with y growing upwards, and z carries the depth, which the way back to the
 * world needs.
 */
#include "RenderTestDevice.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// Subtracts the part of d that runs along the ray and measures what is left. This needs a unit
// direction, and it treats the ray as an endless line, so a point behind the origin can also give
// 0.
float DistanceToRay(const Ray& r, Vector3 p) {
    Vector3 d = p - r.origin;
    return (d - r.direction * Vector3::Dot(d, r.direction)).Magnitude();
}

class CameraMathTest : public ::testing::Test {
protected:
    // The camera sits 2 up and 10 back and looks at the origin, which therefore projects to the
    // exact screen centre.
    CameraMathTest() : device_(testing::RenderDeviceOptions("camera-test")) {
        device_.AddModule<RenderModule>(device_);
        GameObject* g = device_.CreateObject("Main Camera");
        g->SetTag("MainCamera");
        camera_ = g->AddComponent<Camera>();
        g->transform().SetPosition({0, 2, -10});
        g->transform().LookAt({0, 0, 0});
    }
    Device device_;
    Camera* camera_ = nullptr;
};

TEST_F(CameraMathTest, HeadlessScreenIsTheVirtualPhoneScreen) {
    EXPECT_EQ(camera_->PixelWidth(), 1280);
    EXPECT_EQ(camera_->PixelHeight(), 720);
    EXPECT_EQ(Camera::Main(device_), camera_);
    Vector3 s = camera_->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(s.x, 640, 1e-3);
    EXPECT_NEAR(s.y, 360, 1e-3);
    // The origin lies on the view axis, so its depth equals its full distance: 2 squared plus 10
    // squared is 104, about 10.2 units.
    EXPECT_NEAR(s.z, std::sqrt(104.0f), 1e-3) << "z is the distance along the view axis";
}

TEST_F(CameraMathTest, ScreenDirectionsFollowTheWorld) {
    // Left-handed, looking along +z: +x is to the right on screen, +y is up.
    Vector3 c = camera_->WorldToScreenPoint({0, 0, 0});
    EXPECT_GT(camera_->WorldToScreenPoint({1, 0, 0}).x, c.x + 10);
    EXPECT_GT(camera_->WorldToScreenPoint({0, 1, 0}).y, c.y + 10);
    EXPECT_LT(camera_->WorldToScreenPoint({0, 0, -20}).z, 0) << "behind the camera";
    // The vertical field of view spans the screen height exactly.
    camera_->transform().SetPositionAndRotation({0, 0, 0}, Quaternion::Identity());
    // Half of a 60 degree view: 10 * tan(30) is about 5.77 units, which must land on the top row,
    // 720. Scaled by the 16:9 aspect it is about 10.26 units, landing on column 1280.
    float halfHeightAt10 = 10.0f * std::tan(30.0f * Mathf::Deg2Rad);
    EXPECT_NEAR(camera_->WorldToScreenPoint({0, halfHeightAt10, 10}).y, 720, 1e-2);
    EXPECT_NEAR(camera_->WorldToScreenPoint({halfHeightAt10 * 1280.0f / 720.0f, 0, 10}).x, 1280, 1e-2);
}

TEST_F(CameraMathTest, WorldScreenAndRayRoundTrips) {
    // All five points lie in front of the camera, the nearest about 7 units ahead, so each has a
    // valid projection to invert.
    const Vector3 points[] = {{0, 0, 0}, {3, 1, 2}, {-4, 2.5f, 8}, {0.5f, -1, -3}, {7, 3, 30}};
    for (Vector3 p : points) {
        SCOPED_TRACE(::testing::PrintToString(p.x) + "," + ::testing::PrintToString(p.y) + "," +
                     ::testing::PrintToString(p.z));
        Vector3 s = camera_->WorldToScreenPoint(p);
        Vector3 back = camera_->ScreenToWorldPoint(s);
        EXPECT_NEAR(Vector3::Distance(back, p), 0, 1e-3);
        Ray r = camera_->ScreenPointToRay(Vector2{s.x, s.y});
        EXPECT_NEAR(DistanceToRay(r, p), 0, 1e-3);
        EXPECT_NEAR(r.direction.Magnitude(), 1, 1e-5);
        EXPECT_GT(Vector3::Dot(r.direction, p - r.origin), 0) << "the ray runs forward through the point";
        Vector3 v = camera_->WorldToViewportPoint(p);
        EXPECT_NEAR(Vector3::Distance(camera_->ViewportToWorldPoint(v), p), 0, 1e-3);
        EXPECT_NEAR(v.x * 1280, s.x, 1e-2);
    }
}

TEST_F(CameraMathTest, PanelAboveAWorldPointStaysAboveItAndPointsBackAtIt) {
    // A prompt panel is placed at the screen point of the spot 1.5 above an object.
    for (Vector3 object : {Vector3{0, 0, 0}, Vector3{5, 0, 5}, Vector3{-6, 1, 12}}) {
        Vector3 anchor = object + Vector3{0, 1.5f, 0};
        Vector3 panel = camera_->WorldToScreenPoint(anchor);
        Vector3 base = camera_->WorldToScreenPoint(object);
        EXPECT_GT(panel.y, base.y + 20);
        // The view tilts down, so a raised point is slightly closer to the camera and drifts
        // sideways by a few pixels when it is off centre.
        EXPECT_NEAR(panel.x, base.x, 60);
        EXPECT_GT(panel.z, 0);
        Ray r = camera_->ScreenPointToRay(Vector2{panel.x, panel.y});
        EXPECT_NEAR(DistanceToRay(r, anchor), 0, 1e-3);
        EXPECT_GT(DistanceToRay(r, object), 0.1f);
    }
}

TEST_F(CameraMathTest, TargetTextureDecidesThePixelSizeAndMainCameraSkipsIt) {
    GameObject* g = device_.CreateObject("MirrorCamera");
    Camera* mirror = g->AddComponent<Camera>();
    mirror->targetTexture = std::make_shared<RenderTexture>(1000, 1000);
    // A high depth must not help a texture camera to become the main one.
    mirror->depth = 10;
    EXPECT_EQ(mirror->PixelWidth(), 1000);
    EXPECT_FLOAT_EQ(mirror->Aspect(), 1.0f);
    EXPECT_NEAR(mirror->WorldToScreenPoint(g->transform().Position() + Vector3{0, 0, 5}).x, 500, 1e-3);
    EXPECT_EQ(Camera::Main(device_), camera_);
    // With the screen camera off, only the texture camera is left, and Main gives null instead of
    // falling back to it.
    camera_->SetEnabled(false);
    EXPECT_EQ(Camera::Main(device_), nullptr);
}

} // namespace
} // namespace bramble
