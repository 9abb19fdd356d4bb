/*
 * Drives an Animator on a small door hierarchy and checks the pose, active flags and state name
 * that result. The fixture builds the objects, each test gives the animator a controller or bare
 * parameters, then changes parameters and advances the device in fixed 0.05 s frames. Parameter
 * changes pick transitions during those steps, while Play and FinishBlend act without one. Poses
 * are written to the transforms of the animator's object and its children, so the tests read
 * results there.
 */
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

using Mode = AnimatorConditionMode;

class AnimatorTest : public ::testing::Test {
protected:
    // The door must exist before its children, which take its transform as parent. Sign starts
    // inactive, so a later active Sign proves that a state switched it on.
    AnimatorTest() : device(QuietOptions(dir.Path())), scope(device) {
        door = device.CreateObject("GarageDoor");
        panel = device.CreateObject("Panel", &door->transform());
        barrier = device.CreateObject("Barrier", &door->transform());
        sign = device.CreateObject("Sign", &door->transform());
        sign->SetActive(false);
        animator = door->AddComponent<Animator>();
    }
    // Each frame is 0.05 s, so 20 frames cover the one second blend of the door controller.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            device.Step(0.05f);
    }
    // Closed: panel down, barrier shown. Open: panel raised and tilted, barrier hidden, sign shown.
    static std::shared_ptr<AnimatorController> DoorController() {
        // A pose entry holds path, position, rotation and scale, and nullopt leaves that part out.
        // The last number of a state is its blend time in seconds.
        auto c = std::make_shared<AnimatorController>();
        c->AddBool("GarageDoorState");
        c->AddState({"Closed",
                     {{"Panel", Vector3(0, 0, 0), Quaternion::Identity(), std::nullopt}},
                     {{"Barrier", true}, {"Sign", false}},
                     1.0f});
        c->AddState({"Open",
                     {{"Panel", Vector3(0, 2, 0), Quaternion::Euler(90, 0, 0), std::nullopt}},
                     {{"Barrier", false}, {"Sign", true}},
                     1.0f});
        // The pair of opposite conditions lets one bool drive both directions, with no second
        // parameter to reset.
        c->AddTransition("Closed", "Open", {{"GarageDoorState", Mode::If}});
        c->AddTransition("Open", "Closed", {{"GarageDoorState", Mode::IfNot}});
        return c;
    }

    // Declaration order matters: the device is built from the folder path and the scope from the
    // device. Destruction runs in reverse, so the folder outlives the device.
    TempDir dir;
    Device device;
    Device::Scope scope;
    GameObject* door = nullptr;
    GameObject* panel = nullptr;
    GameObject* barrier = nullptr;
    GameObject* sign = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, BoolChangeBlendsTheChildPoseToItsTargetOverTheBlendTime) {
    animator->SetController(DoorController());
    Step();
    EXPECT_EQ(animator->CurrentState(), "Closed");
    // The blend runs from y 0 to 2 and from 0 to 90 degrees, so ten frames give y 1 and 45
    // degrees.
    animator->SetBool("GarageDoorState", true);
    Step(10); // 0.5 s of 1 s
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_NEAR(panel->transform().LocalPosition().y, 1.0f, 1e-4f);
    EXPECT_NEAR(panel->transform().LocalEulerAngles().x, 45.0f, 0.1f);
    EXPECT_TRUE(sign->ActiveSelf()) << "shown as the blend starts";
    EXPECT_TRUE(barrier->ActiveSelf()) << "hidden only when the blend ends";
    Step(10);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(animator->CurrentState(), "Open");
    EXPECT_EQ(panel->transform().LocalPosition(), Vector3(0, 2, 0));
    EXPECT_NEAR(Quaternion::Angle(panel->transform().LocalRotation(), Quaternion::Euler(90, 0, 0)), 0.0f,
                0.01f);
    EXPECT_FALSE(barrier->ActiveSelf());
    // Closing from half open starts where the panel is.
    animator->SetBool("GarageDoorState", false);
    // CurrentState already names the target during a blend. Closing for 0.5 s brings y from 2 to
    // 1. Reopening then starts at 1, and one frame covers 0.05 of the remaining distance of 1,
    // giving 1.05. A blend restarted from the Closed pose would give 0.1 instead.
    Step(10);
    EXPECT_NEAR(panel->transform().LocalPosition().y, 1.0f, 1e-4f);
    animator->SetBool("GarageDoorState", true);
    Step(1);
    EXPECT_EQ(animator->CurrentState(), "Open");
    EXPECT_NEAR(panel->transform().LocalPosition().y, 1.05f, 1e-4f);
}

TEST_F(AnimatorTest, DefaultStateIsTakenAtOnceAndFinishBlendSkipsTheAnimation) {
    // An offset found in neither state, so a panel that was left untouched cannot pass the
    // position checks.
    panel->transform().SetLocalPosition({5, 5, 5});
    animator->SetController(DoorController());
    animator->SetBool("GarageDoorState", true); // a door loaded open
    Step();
    EXPECT_EQ(animator->CurrentState(), "Open");
    // Only 0.05 s of the blend has run here. FinishBlend has to apply the final pose and also hide
    // the barrier, which otherwise waits for the end of the blend.
    animator->FinishBlend();
    EXPECT_EQ(panel->transform().LocalPosition(), Vector3(0, 2, 0));
    EXPECT_FALSE(barrier->ActiveSelf());
    // No Step follows, so Play must apply the pose and active flags before it returns.
    animator->Play("Closed");
    EXPECT_EQ(panel->transform().LocalPosition(), Vector3::Zero());
    EXPECT_TRUE(barrier->ActiveSelf());
}

TEST_F(AnimatorTest, TriggerFiresOnceAndIsUsedUp) {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("TriggerError");
    c->AddState({"Idle", {{"Panel", std::nullopt, std::nullopt, Vector3(0, 0, 0)}}, {}, 0.0f});
    c->AddState({"Shown", {{"Panel", std::nullopt, std::nullopt, Vector3(1, 1, 1)}}, {}, 0.2f});
    // Both directions wait for the same trigger. If the first transition did not consume it, the
    // animator would bounce back to Idle and the list of entered states would grow.
    c->AddTransition("Idle", "Shown", {{"TriggerError", Mode::If}});
    c->AddTransition("Shown", "Idle", {{"TriggerError", Mode::If}});
    animator->SetController(c);
    std::vector<std::string> entered;
    Step();
    animator->SetTrigger("TriggerError");
    // Ten frames are 0.5 s, enough for the 0.2 s blend to finish. Only changes of state are
    // recorded, so staying in Shown adds one entry.
    for (int i = 0; i < 10; ++i) {
        Step();
        if (entered.empty() || entered.back() != animator->CurrentState())
            entered.push_back(animator->CurrentState());
    }
    EXPECT_EQ(entered, (std::vector<std::string>{"Shown"}));
    EXPECT_FALSE(animator->GetBool("TriggerError"));
    EXPECT_EQ(panel->transform().LocalScale(), Vector3(1, 1, 1));
    // A reset trigger never fires.
    animator->SetTrigger("TriggerError");
    animator->ResetTrigger("TriggerError");
    Step(3);
    EXPECT_EQ(animator->CurrentState(), "Shown");
}

TEST_F(AnimatorTest, IntegerParameterPicksTheStateFromAnyState) {
    auto c = std::make_shared<AnimatorController>();
    c->AddInt("FerryState");
    for (int i = 0; i < 3; ++i) {
        // An empty path addresses the animator's own object, here the door. Stop0, Stop1 and Stop2
        // stand at x 0, 10 and 20.
        c->AddState({"Stop" + std::to_string(i),
                     {{"", Vector3(float(i) * 10, 0, 0), std::nullopt, std::nullopt}},
                     {},
                     0.5f});
        // The empty source name makes the transition available from any state, so 2 to 1 works
        // without a Stop2 to Stop1 link.
        c->AddTransition("", "Stop" + std::to_string(i), {{"FerryState", Mode::Equals, float(i)}});
    }
    animator->SetController(c);
    Step();
    animator->SetInteger("FerryState", 2);
    Step(20);
    EXPECT_EQ(animator->CurrentState(), "Stop2");
    EXPECT_EQ(door->transform().LocalPosition(), Vector3(20, 0, 0));
    EXPECT_EQ(animator->GetInteger("FerryState"), 2);
    animator->SetInteger("FerryState", 1);
    Step(20);
    EXPECT_EQ(door->transform().LocalPosition(), Vector3(10, 0, 0));
}

TEST_F(AnimatorTest, ListenersHearChangesButNotRepeatsOrSilentSets) {
    animator->SetController(DoorController());
    std::vector<std::string> heard;
    // The lambda appends to a local by reference, so the listener must not be called after this
    // test body ends.
    animator->AddParameterListener([&](const AnimatorParameterValue& p) {
        heard.push_back(p.name + "=" + std::to_string(int(p.value)));
    });
    animator->SetBool("GarageDoorState", true);
    animator->SetBool("GarageDoorState", true);
    // The silent set still stores its value: GetBool reads false at the end although the last
    // change heard was to 1.
    animator->SetParameterWithoutNotify("GarageDoorState", AnimatorParameterType::Bool, 0);
    // Wave is not declared by the controller, yet it is reported. Setting a trigger twice is heard
    // twice, unlike a bool set to the value it already has.
    animator->SetTrigger("Wave");
    animator->SetTrigger("Wave");
    EXPECT_EQ(heard, (std::vector<std::string>{"GarageDoorState=1", "Wave=1", "Wave=1"}));
    EXPECT_FALSE(animator->GetBool("GarageDoorState"));
}

TEST_F(AnimatorTest, ParametersWithoutAControllerReadBackWhatWasSet) {
    animator->SetBool("BridgeDown", true);
    animator->SetFloat("Speed", 2.5f);
    // The step checks that a frame without a controller leaves the stored parameters alone. Names
    // never set read as false or 0.
    Step();
    EXPECT_TRUE(animator->GetBool("BridgeDown"));
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 2.5f);
    EXPECT_FALSE(animator->GetBool("Unknown"));
    EXPECT_EQ(animator->GetInteger("Unknown"), 0);
}

} // namespace
} // namespace bramble::test
