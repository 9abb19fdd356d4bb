/*
 * Checks parent and child transforms: composing world poses, changing parents, sibling order and
 * inherited activity. Each test builds a small hierarchy on a fresh device, changes one transform,
 * and reads the effect through another. World values are compared with a tolerance because they
 * come out of float rotation maths, while links and indices are compared exactly.
 */
#include "support/TestDevice.h"
#include "support/MathAsserts.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::ExpectNear;

struct TransformTest : ::testing::Test {
    test::TempDir dir;
    Device device{test::QuietOptions(dir.Path())};
    // Declared after the device it refers to, so it is released before the device is destroyed.
    Device::Scope scope{device};
};

TEST_F(TransformTest, ChildWorldPoseComposesParentRotationAndScale) {
    Transform& p = device.CreateObject("P")->transform();
    Transform& c = device.CreateObject("C", &p)->transform();
    p.SetPosition({10, 0, 0});
    p.SetRotation(Quaternion::Euler(0, 90, 0));
    p.SetLocalScale({2, 2, 2});
    c.SetLocalPosition({0, 0, 1}); // one unit forward of the parent, scaled by 2, turned to +x
    // The local offset 1 is scaled to 2 and turned from +z to +x, then added to the parent's 10,
    // giving 12.
    ExpectNear(c.Position(), {12, 0, 0});
    ExpectNear(c.Forward(), {1, 0, 0});
    ExpectNear(c.LossyScale(), {2, 2, 2});
    // The inverse undoes the parent's translation, rotation and scale together, so the original
    // local offset comes back.
    ExpectNear(p.InverseTransformPoint(c.Position()), {0, 0, 1});
    // Moving the parent moves the child (cached world values are refreshed).
    p.SetPosition({0, 5, 0});
    // The rotated, scaled offset of 2 along +x is unchanged; only the parent's origin differs, so
    // x is 0 + 2 and y is 5.
    ExpectNear(c.Position(), {2, 5, 0});
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseOrLocalValues) {
    Transform& a = device.CreateObject("A")->transform();
    Transform& b = device.CreateObject("B")->transform();
    Transform& x = device.CreateObject("X")->transform();
    a.SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 45, 0));
    b.SetPositionAndRotation({-4, 0, 7}, Quaternion::Euler(10, -30, 5));
    x.SetPositionAndRotation({3, 3, 3}, Quaternion::Euler(20, 60, 0));

    // With true, the local values are recomputed so that the world pose stays put across the
    // change of parent.
    x.SetParent(&a, true);
    ExpectNear(x.Position(), {3, 3, 3});
    x.SetParent(&b, true);
    ExpectNear(x.Position(), {3, 3, 3});
    EXPECT_LT(Quaternion::Angle(x.Rotation(), Quaternion::Euler(20, 60, 0)), 0.01f);

    // Must be read before the next SetParent, while it is still relative to b.
    Vector3 local = x.LocalPosition();
    // With false, the local numbers are kept as they are and now count from a, so the object moves
    // in the world.
    x.SetParent(&a, false);
    ExpectNear(x.LocalPosition(), local);
    ExpectNear(x.Position(), a.TransformPoint(local));

    x.SetParent(nullptr, true);
    EXPECT_EQ(x.Parent(), nullptr);
    // An object without a parent has a place in the list of roots, so its index is not negative.
    EXPECT_GE(x.gameObject().RootIndex(), 0);
}

TEST_F(TransformTest, ParentingIntoOwnSubtreeIsRefused) {
    Transform& a = device.CreateObject("A")->transform();
    Transform& b = device.CreateObject("B", &a)->transform();
    // Accepting this would make a loop of a and b. The call leaves both existing links as they
    // were.
    a.SetParent(&b);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(b.Parent(), &a);
}

TEST_F(TransformTest, SiblingOrderAndVersion) {
    Transform& p = device.CreateObject("P")->transform();
    Transform& c1 = device.CreateObject("C1", &p)->transform();
    Transform& c2 = device.CreateObject("C2", &p)->transform();
    c2.SetAsFirstSibling();
    EXPECT_EQ(p.GetChild(0), &c2);
    EXPECT_EQ(c1.GetSiblingIndex(), 1);
    // Read after the reordering, so the increase checked below comes from the parent's move alone.
    uint64_t v = c1.Version();
    p.SetPosition({1, 0, 0});
    EXPECT_GT(c1.Version(), v); // a parent's move is a change of the child's world pose
}

TEST_F(TransformTest, InactiveParentDeactivatesChildren) {
    GameObject* p = device.CreateObject("P");
    GameObject* c = device.CreateObject("C", &p->transform());
    GameObject* other = device.CreateObject("Other");
    other->SetActive(false);
    // The child's own active switch is not touched in this test; its state in the hierarchy
    // follows whichever parent it has, in both directions.
    c->transform().SetParent(&other->transform());
    EXPECT_FALSE(c->ActiveInHierarchy());
    c->transform().SetParent(&p->transform());
    EXPECT_TRUE(c->ActiveInHierarchy());
}

} // namespace
} // namespace bramble
