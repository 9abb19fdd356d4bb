/*
 * Checks how a Rigidbody and its object's transform drive each other: a dynamic body writes its
 * simulated pose to the transform, a kinematic one is placed by it. The tests let frames of a
 * sixtieth of a second run and compare resting heights, which follow from the box or sphere sizes.
 * Others cover colliders on child objects that join and leave a body, the simulation pausing once
 * everything sleeps, and triggers that report bodies without holding them up.
 */
#include "PhysicsTestWorld.h"
#include "engine/physics/SphereCollider.h"

namespace bramble::test {
namespace {

class RigidbodyTest : public PhysicsTest {};

TEST_F(RigidbodyTest, DynamicBodyFallsLandsAndWritesItsPoseBack) {
    MakeGround();
    GameObject* crate = MakeBox("Crate", {0, 3, 0}, {1, 1, 1});
    auto* rb = crate->AddComponent<Rigidbody>();
    rb->SetMass(2);
    // A fifth of a second of free fall gives a speed of about 9.81 * 0.2 = 1.96 and a drop of
    // about 0.2, so the crate is still in the air.
    Frames(12);
    float y = crate->transform().Position().y;
    EXPECT_LT(y, 3.0f);
    EXPECT_LT(rb->Velocity().y, -1.0f);
    Frames(180);
    // Half the crate's height above the floor.
    EXPECT_NEAR(crate->transform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(rb->Velocity().Magnitude(), 0.0f, 0.05f);
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsTransformAndFallsOnceDynamic) {
    MakeGround();
    GameObject* fruit = MakeBox("Fruit", {0, 3, 0}, {1, 1, 1});
    auto* rb = fruit->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    Frames(30);
    EXPECT_FLOAT_EQ(fruit->transform().Position().y, 3.0f); // hangs still

    // Moved by its transform, the simulation sees it where it now is.
    fruit->transform().SetPosition({4, 3, 0});
    // The move reaches the simulation through stepping, so the ray is cast only after some frames.
    Frames(2);
    RaycastHit hit;
    ASSERT_TRUE(world_->Raycast({4, 10, 0}, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider, fruit->GetComponent<BoxCollider>());
    // The box's top: its centre at 3 plus half its height.
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
    EXPECT_FALSE(world_->Raycast({0, 10, 0}, Vector3::Down(), hit, 5.0f));

    rb->SetIsKinematic(false);
    Frames(20);
    // Twenty frames are a third of a second, enough for a drop of about 0.5.
    EXPECT_LT(fruit->transform().Position().y, 2.9f);
    Frames(150);
    EXPECT_NEAR(fruit->transform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(fruit->transform().Position().x, 4.0f, 0.05f);

    // Back to kinematic: it stays where physics left it.
    rb->SetIsKinematic(true);
    // Taken after the switch and compared exactly below, so even a slight drift would show.
    Vector3 rest = fruit->transform().Position();
    Frames(30);
    EXPECT_EQ(fruit->transform().Position(), rest);
}

TEST_F(RigidbodyTest, VelocityWithoutGravityCarriesStraight) {
    GameObject* ball = device().CreateObject("Ball");
    ball->AddComponent<SphereCollider>();
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity({2, 0, 0});
    rb->SetAngularVelocity({0, 1, 0});
    Frames(60); // one second
    // Speed 2 for one second; the tolerance leaves room for slight damping.
    EXPECT_NEAR(ball->transform().Position().x, 2.0f, 0.1f);
    EXPECT_NEAR(ball->transform().Position().y, 0.0f, 1e-4f);
    EXPECT_NEAR(rb->Velocity().x, 2.0f, 0.05f);
    EXPECT_NEAR(rb->AngularVelocity().y, 1.0f, 0.1f);
    rb->SetUseGravity(true);
    Frames(30);
    // Half a second of gravity would give about -4.9, so the bound only asks that gravity has
    // clearly come back.
    EXPECT_LT(rb->Velocity().y, -3.0f);
}

TEST_F(RigidbodyTest, CollidersOnChildrenArePartsOfTheBody) {
    MakeGround();
    GameObject* cart = device().CreateObject("Cart");
    cart->transform().SetPosition({0, 2, 0});
    // The collider comes first; the body added afterwards adopts it.
    GameObject* left = MakeBox("Left", {-1, 2, 0}, {0.5f, 0.5f, 0.5f}, false, &cart->transform());
    GameObject* right = MakeBox("Right", {1, 2, 0}, {0.5f, 0.5f, 0.5f}, false, &cart->transform());
    // Sits between the two solid parts at the same height; being a trigger it must not carry any
    // weight.
    GameObject* sensor = MakeBox("Sensor", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, true, &cart->transform());
    // None of the parents has a body yet, so the collider stands alone.
    EXPECT_EQ(left->GetComponent<BoxCollider>()->AttachedRigidbody(), nullptr);
    auto* rb = cart->AddComponent<Rigidbody>();
    EXPECT_EQ(left->GetComponent<BoxCollider>()->AttachedRigidbody(), rb);
    EXPECT_EQ(right->GetComponent<BoxCollider>()->AttachedRigidbody(), rb);
    EXPECT_EQ(sensor->GetComponent<BoxCollider>()->AttachedRigidbody(), rb);

    Frames(150);
    // It rests on its two parts, and the children travelled with it.
    EXPECT_NEAR(cart->transform().Position().y, 0.25f, 0.05f);
    EXPECT_NEAR(left->transform().Position().y, 0.25f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(world_->Raycast({1, 5, 0}, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider, right->GetComponent<BoxCollider>());
    ASSERT_TRUE(world_->Raycast({0, 5, 0}, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider, sensor->GetComponent<BoxCollider>()); // the trigger followed too

    // Without the body the parts stand where they are as static colliders.
    device().Destroy(rb);
    // The destruction is given a frame to take effect before the links are checked.
    Frames(1);
    EXPECT_EQ(left->GetComponent<BoxCollider>()->AttachedRigidbody(), nullptr);
    Vector3 before = cart->transform().Position();
    Frames(30);
    // The parts no longer belong to a body, so nothing writes to the cart's transform any more.
    EXPECT_EQ(cart->transform().Position(), before);
    ASSERT_TRUE(world_->Raycast({-1, 5, 0}, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider, left->GetComponent<BoxCollider>());
}

TEST_F(RigidbodyTest, AQuietWorldSkipsTheSimulation) {
    MakeGround();
    for (int i = 0; i < 20; ++i)
        MakeBox("Static" + std::to_string(i), {float(i) * 2, 0.5f, 5}, {1, 1, 1});
    GameObject* crate = MakeBox("Crate", {0, 1, 0}, {1, 1, 1});
    crate->AddComponent<Rigidbody>();
    Frames(300); // lands and falls asleep
    // The step counter means nothing while the crate still moves, so the test stops here if it
    // hasn't fallen asleep.
    ASSERT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());
    uint64_t steps = world_->SimulatedSteps();
    Frames(60);
    // The device runs on for 60 frames, but with everything asleep none of them may simulate.
    EXPECT_EQ(world_->SimulatedSteps(), steps);
    // Moving a static collider wakes the world for a step.
    device().Find("Static3")->transform().SetPosition({6, 3, 5});
    Frames(2);
    EXPECT_GT(world_->SimulatedSteps(), steps);
}

TEST_F(RigidbodyTest, ATriggerLetsBodiesThroughAndTellsThem) {
    MakeGround();
    // A display item: once kinematic and a trigger, what falls onto it passes through.
    GameObject* shelf = MakeBox("Shelf", {0, 1, 0}, {2, 0.5f, 2});
    shelf->AddComponent<EventLog>(log_);
    auto* shelfBody = shelf->AddComponent<Rigidbody>();
    // Keeps the shelf hanging at y = 1, since nothing supports it.
    shelfBody->SetIsKinematic(true);
    shelf->GetComponent<BoxCollider>()->SetIsTrigger(true);
    GameObject* ball = device().CreateObject("Ball");
    ball->transform().SetPosition({0, 3, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
    ball->AddComponent<Rigidbody>();
    Frames(120);
    EXPECT_NEAR(ball->transform().Position().y, 0.25f, 0.05f); // on the ground, not on the shelf
    // Exactly one enter and one exit for the whole pass. Only the shelf carries a log, so the
    // ball's side isn't listed.
    EXPECT_EQ(Take(), (Lines{"Shelf enter Ball", "Shelf exit Ball"}));

    // Solid again: the next ball stays on top.
    shelf->GetComponent<BoxCollider>()->SetIsTrigger(false);
    ball->transform().SetPosition({0, 3, 0});
    // Clears what speed the ball has left, so that it drops from rest again.
    ball->GetComponent<Rigidbody>()->SetVelocity({});
    Frames(120);
    // The shelf's top is at 1 + 0.25, and the ball's radius adds another 0.25.
    EXPECT_NEAR(ball->transform().Position().y, 1.5f, 0.05f);
    // Solid contact isn't a trigger event, so the shelf's log stays empty.
    EXPECT_TRUE(Take().empty());
}

} // namespace
} // namespace bramble::test
