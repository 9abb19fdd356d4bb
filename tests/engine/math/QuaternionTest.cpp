/*
 * Checks rotation, angle and matrix maths against known results. Rotations are mostly tested by
 * what they do to a direction, or by the angle between two of them, since one rotation can be
 * written in more than one way. Tolerances absorb float error, and exact comparison is kept for
 * the degenerate inputs that have a fixed answer.
 */
#include "engine/math/Quaternion.h"
#include "engine/math/Matrix4x4.h"
#include "support/MathAsserts.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::ExpectNear;

TEST(QuaternionTest, EulerRotatesInTheWorldsConventions) {
    struct Case {
        Vector3 euler, input, expect;
    };
    // Angles are in degrees. For {90, 0, 90}, the z turn takes right to up, and the x turn then
    // takes up to forward. In {90, 90, 0} the x turn leaves right alone and the y turn takes it to
    // back.
    const Case cases[] = {
        {{0, 90, 0}, Vector3::Forward(), Vector3::Right()}, // yaw right
        {{90, 0, 0}, Vector3::Forward(), Vector3::Down()},  // pitch down
        {{0, 0, 90}, Vector3::Right(), Vector3::Up()},      // roll
        // Order matters: z, then x, then y.
        {{90, 90, 0}, Vector3::Right(), Vector3::Back()},
        {{0, 90, 90}, Vector3::Right(), Vector3::Up()},
        {{90, 0, 90}, Vector3::Right(), Vector3::Forward()},
    };
    for (const auto& c : cases)
        ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expect);
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
    // Components are compared directly, so the inputs stay within 0 to 360 and keep x away from
    // 90, where the angles stop being unique.
    const Vector3 angles[] = {{30, 45, 60}, {0, 270, 0}, {350, 10, 20}, {80, 200, 300}, {0, 0, 0}};
    for (Vector3 a : angles) {
        Vector3 back = Quaternion::Euler(a).EulerAngles();
        ExpectNear(back, a, 1e-2f);
    }
    // Straight down is a gimbal case: any answer must describe the same rotation.
    Quaternion q = Quaternion::Euler(90, 30, 0);
    // At a pitch of 90 yaw and roll turn about the same axis, so the rotations are compared and
    // not the three numbers.
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(q.EulerAngles()), q), 0.05f);
}

TEST(QuaternionTest, LookRotationAndFromTo) {
    ExpectNear(Quaternion::LookRotation({1, 0, 0}) * Vector3::Forward(), {1, 0, 0});
    ExpectNear(Quaternion::LookRotation({0, 0, -1}) * Vector3::Up(), {0, 1, 0});
    // Looking straight up still gives a valid rotation that points forward up.
    ExpectNear(Quaternion::LookRotation({0, 1, 0}) * Vector3::Forward(), {0, 1, 0});
    // A zero vector has no direction, and the result is the identity and not a NaN.
    EXPECT_EQ(Quaternion::LookRotation({0, 0, 0}), Quaternion::Identity());
    // Opposite vectors leave the turning axis open, so only where forward ends up is checked.
    ExpectNear(Quaternion::FromToRotation({0, 0, 1}, {0, 0, -1}) * Vector3::Forward(), {0, 0, -1});
}

TEST(QuaternionTest, SlerpClampsOnlyWhenAskedTo) {
    Quaternion a = Quaternion::Identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_LT(Quaternion::Angle(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)), 0.01f);
    // A factor of 2 is clamped to 1 and stops at b.
    EXPECT_LT(Quaternion::Angle(Quaternion::Slerp(a, b, 2.0f), b), 0.01f);
    // Goes on past b: 1.2 times 90 degrees is 108.
    EXPECT_LT(Quaternion::Angle(Quaternion::SlerpUnclamped(a, b, 1.2f), Quaternion::Euler(0, 108, 0)), 0.05f);
    // The last argument is a limit in degrees and not a fraction: 30 of the 90 degrees are
    // covered.
    EXPECT_LT(Quaternion::Angle(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0)), 0.01f);
}

TEST(Vector3Test, SignedAngle) {
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Up()), 90, 1e-3);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), Vector3::Left(), Vector3::Up()), -90, 1e-3);
    // Cross product perpendicular to the axis counts as positive.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), Vector3::Up(), Vector3::Up()), 90, 1e-3);
    // The angle to a zero vector is undefined and is given as exactly 0.
    EXPECT_EQ(Vector3::SignedAngle(Vector3::Zero(), Vector3::Up(), Vector3::Up()), 0);
}

TEST(MatrixTest, TrsAndInverse) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    Vector3 p{0.5f, -1, 2};
    Vector3 world = m.MultiplyPoint3x4(p);
    ExpectNear(m.Inverse().MultiplyPoint3x4(world), p);
    // Scale comes first, then rotation, then translation: p becomes {1, -3, 8}, is turned, and has
    // {1, 2, 3} added.
    ExpectNear(world, Vector3{1, 2, 3} + Quaternion::Euler(10, 20, 30) * Vector3::Scale({2, 3, 4}, p));
}

} // namespace
} // namespace bramble
