/*
 * Feeds the orbit camera input on a WalkRig, steps whole frames, then reads its angles, its
 * distances and the place of the camera object. Touch, pinch and wheel input comes as scripts
 * whose lines start with a frame number, while desktop mouse input is queued straight into
 * InputModule. Each test builds its own rig, but the steps inside a test share it, so later steps
 * start from the angle and distance the earlier ones left.
 */
#include "content/IslandScene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "presentation/GameSettings.h"
#include "support/WalkRig.h"
#include <gtest/gtest.h>
#include <string>

namespace bramble {
namespace {

using test::WalkRig;

// A vertical finger drag on open screen, dy pixels a frame.
std::string Drag(float dy, int frames) {
    // Finger 5 goes down in frame 0 and moves once a frame, so Drag(40, 200) ends at y = 300 + 40
    // * 200 = 8300 and lifts in frame 201. With x fixed at 900, only the pitch is asked to change.
    std::string s = "0 touch 5 900 300\n";
    for (int i = 1; i <= frames; ++i)
        s += std::to_string(i) + " touch 5 900 " + std::to_string(300 + dy * float(i)) + "\n";
    return s + std::to_string(frames + 1) + " up 5\n";
}

TEST(OrbitCamera, PitchStaysWithinItsLimitsHoweverFarTheDrag) {
    WalkRig rig;
    CameraScript& cam = rig.Orbit();
    struct Case {
        float dy;
        float pitch;
    } cases[] = {{40, 60}, {-40, -20}, {40, 60}};
    // The cases run in order on one rig, so the second has to leave the upper limit and cross to
    // the lower one. If drag beyond a limit were stored up, the equal drag back would only undo it
    // and return to the starting pitch.
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.Play(Drag(c.dy, 200)));
        EXPECT_FLOAT_EQ(cam.currentVerticalAngle, c.pitch);
        // The camera's place follows the clamped angle: above the target at 60, below at -20.
        Vector3 from = rig.Player().NormalCamera->transform().Position() - cam.target->transform().Position();
        // For a unit vector, y is the sine of its elevation, so 60 degrees means y near 0.866.
        EXPECT_NEAR(std::asin(from.Normalized().y) * Mathf::Rad2Deg, c.pitch, 0.5f);
    }
}

TEST(OrbitCamera, AHorizontalDragTurnsByTheRotationSpeedPerPixel) {
    WalkRig rig;
    CameraScript& cam = rig.Orbit();
    float yaw = cam.currentHorizontalAngle, pitch = cam.currentVerticalAngle;
    ASSERT_TRUE(rig.Play("0 touch 5 900 300\n1 touch 5 950 300\n2 touch 5 1000 300\n3 up 5"));
    EXPECT_NEAR(cam.currentHorizontalAngle - yaw, 100 * cam.rotationSpeed, 1e-4f);
    EXPECT_FLOAT_EQ(cam.currentVerticalAngle, pitch);
}

TEST(OrbitCamera, AWallBetweenPlayerAndCameraPullsItInButNotPastTheMinimum) {
    WalkRig rig;
    CameraScript& cam = rig.Orbit();
    // The walls below only block the view if the camera starts beyond the farthest one, at 3.5.
    ASSERT_NEAR(cam.desiredDistance, 4.57f, 0.01f);
    // Walls across the camera's line at several distances from the target.
    for (float wallAt : {2.0f, 3.5f, 0.6f}) {
        Vector3 target = cam.target->transform().Position();
        Vector3 dir = (rig.Player().NormalCamera->transform().Position() - target).Normalized();
        GameObject* wall = rig.Game()->CreateObject("TestWall");
        wall->SetLayer(IslandLayers::kScenery);
        // The box is 0.1 thick and centred 0.05 past wallAt, so its near face lies at wallAt
        // itself; LookRotation points the thin axis along the camera's line.
        wall->transform().SetPositionAndRotation(target + dir * (wallAt + 0.05f),
                                                 Quaternion::LookRotation(dir));
        wall->AddComponent<BoxCollider>()->SetSize({6, 6, 0.1f});
        rig.Game().Step(2);
        // The camera stops 0.2 short of the face: 2.0 gives 1.8 and 3.5 gives 3.3. A wall at 0.6
        // would give 0.4, unless minDistance is larger and takes over.
        float expected = std::max(wallAt - 0.2f, cam.minDistance);
        EXPECT_NEAR(cam.currentDistance, expected, 1e-3f) << "wall at " << wallAt;
        EXPECT_NEAR(Vector3::Distance(rig.Player().NormalCamera->transform().Position(), target), expected,
                    1e-3f);
        rig.Game()->Destroy(wall);
        rig.Game().Step(120); // back out to the asked distance once the wall is gone
        EXPECT_NEAR(cam.currentDistance, cam.desiredDistance, 0.01f);
    }
}

TEST(OrbitCamera, DrivingLooksOnlyAtTheDrivingMask) {
    WalkRig rig;
    CameraScript& cam = rig.Orbit();
    Vector3 target = cam.target->transform().Position();
    Vector3 dir = (rig.Player().NormalCamera->transform().Position() - target).Normalized();
    // Ground-layer walls (small structures) block the walking view, not the driving one.
    GameObject* wall = rig.Game()->CreateObject("TestWall");
    wall->SetLayer(IslandLayers::kGround);
    // 2.05 puts the near face at 2.0, hence the 1.8 below.
    wall->transform().SetPositionAndRotation(target + dir * 2.05f, Quaternion::LookRotation(dir));
    wall->AddComponent<BoxCollider>()->SetSize({6, 6, 0.1f});
    rig.Game().Step(2);
    EXPECT_NEAR(cam.currentDistance, 1.8f, 1e-3f);
    // The wall stays where it is, so the move back out can only come from the change of mask.
    rig.Player().IsDriving = true;
    rig.Game().Step(120);
    EXPECT_NEAR(cam.currentDistance, cam.desiredDistance, 0.01f);
}

TEST(OrbitCamera, ADragThatStartsOnAButtonNeverTurnsIt) {
    WalkRig rig;
    CameraScript& cam = rig.Orbit();
    GameObject* settings = rig.Player().SettingsButton.Get();
    ASSERT_NE(settings, nullptr);
    settings->SetActive(true);
    rig.Game().Step();
    Vector2 on = settings->GetComponent<RectTransform>()->ScreenRect().Center();
    float yaw = cam.currentHorizontalAngle, pitch = cam.currentVerticalAngle;
    std::string script = "0 touch 7 " + std::to_string(on.x) + " " + std::to_string(on.y) + "\n";
    // Slides off the button across the open screen.
    for (int i = 1; i <= 20; ++i)
        script += std::to_string(i) + " touch 7 " + std::to_string(on.x - 30.0f * float(i)) + " " +
                  std::to_string(on.y - 20.0f * float(i)) + "\n";
    script += "21 up 7\n";
    ASSERT_TRUE(rig.Play(script));
    EXPECT_FLOAT_EQ(cam.currentHorizontalAngle, yaw);
    EXPECT_FLOAT_EQ(cam.currentVerticalAngle, pitch);
    // The same drag from open screen does turn it.
    ASSERT_TRUE(rig.Play("0 touch 7 700 300\n1 touch 7 670 280\n2 up 7"));
    // Shows that the unchanged angles above came from where the drag began, not from input that
    // never reached the camera.
    EXPECT_NE(cam.currentHorizontalAngle, yaw);
}

TEST(OrbitCamera, PinchAndWheelZoomWithinTheDistanceLimits) {
    WalkRig rig;
    CameraScript& cam = rig.Orbit();
    float start = cam.desiredDistance;
    // Spreading two fingers by 100 px brings the camera 1 closer.
    ASSERT_TRUE(rig.Play(
        "0 touch 1 800 300\n0 touch 2 900 300\n1 touch 1 750 300\n1 touch 2 950 300\n2 up 1\n2 up 2"));
    // The gap grows from 100 to 200 px in one frame, so each pixel is worth 0.01.
    EXPECT_NEAR(cam.desiredDistance, start - 1.0f, 1e-4f);
    ASSERT_TRUE(rig.Play("0 mouse 900 400\n0 wheel 0 -40\n1 end"));
    EXPECT_FLOAT_EQ(cam.desiredDistance, cam.maxDistance);
    ASSERT_TRUE(rig.Play("0 mouse 900 400\n0 wheel 0 40\n1 end"));
    EXPECT_FLOAT_EQ(cam.desiredDistance, cam.minDistance);
}

TEST(OrbitCamera, TheFirstFrameTakesItsPlaceFromTheOffset) {
    WalkRig rig;
    CameraScript& cam = rig.Orbit();
    Vector3 from = rig.Player().NormalCamera->transform().Position() - cam.target->transform().Position();
    // A dot product above 0.999 keeps the two directions within about 2.6 degrees.
    EXPECT_GT(Vector3::Dot(from.Normalized(), cam.offset.Normalized()), 0.999f);
    EXPECT_NEAR(from.Magnitude(), cam.offset.Magnitude(), 0.01f);
}

} // namespace
} // namespace bramble

namespace bramble {
namespace {

// The desktop's mouse is a mouse: a drag on open screen turns at ten times the finger rate, and
// the camera settings scale it.
TEST(OrbitCamera, TheDesktopMouseTurnsAtTheMouseRate) {
    test::WalkRig rig;
    CameraScript& cam = rig.Orbit();
    auto* input = rig.Game()->GetModule<InputModule>();
    ASSERT_FALSE(input->EmulatingTouch()) << "the game keeps the mouse a mouse on desktops";
    auto drag = [&] {
        using T = InputEvent::Type;
        // The pointer is placed before the press and without a delta, so the turn comes from the
        // two 50 px moves that follow, one in each frame.
        input->QueueEvent({T::MouseMove, 0, {900, 300}, {0, 0}});
        input->QueueEvent({T::MouseDown, 0, {900, 300}, {}});
        rig.Game().Step();
        for (float x : {950.0f, 1000.0f}) {
            input->QueueEvent({T::MouseMove, 0, {x, 300}, {50, 0}});
            rig.Game().Step();
        }
        input->QueueEvent({T::MouseUp, 0, {1000, 300}, {}});
        rig.Game().Step();
    };
    float yaw = cam.currentHorizontalAngle;
    drag();
    EXPECT_NEAR(cam.currentHorizontalAngle - yaw, 100 * cam.rotationSpeed * 10, 1e-3f);
    GameSettings::Of(rig.Game().device()).cameraSensitivity = 0.5f;
    // The second drag carries on from the yaw the first one left, so the baseline is taken again.
    yaw = cam.currentHorizontalAngle;
    drag();
    EXPECT_NEAR(cam.currentHorizontalAngle - yaw, 100 * cam.rotationSpeed * 10 * 0.5f, 1e-3f);
}

} // namespace
} // namespace bramble
