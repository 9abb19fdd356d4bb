/*
 * Drives coroutine-style routines on a component and checks when they resume, chain and stop.
 * Runner's routines append words to a log as they pass their waits, and the tests step a device by
 * fixed time slices and compare the log after chosen frames. Holding keeps a Flag among its
 * locals, so a test can see the moment a stopped routine's locals are destroyed. The device's
 * routine count then shows whether anything is still running.
 */
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

struct Flag {
    // The destructor writes through this pointer, so the bool must outlive the routine that holds
    // the Flag. The tests use a local bool, which means the routine has to be gone before the test
    // body returns.
    bool* destroyed;
    ~Flag() { *destroyed = true; }
};

class Runner : public Component {
public:
    std::vector<std::string> log;

    Routine Timed(double seconds) {
        log.push_back("start");
        co_await Wait(seconds);
        log.push_back("game");
    }
    Routine Realtime(double seconds) {
        co_await WaitRealtime(seconds);
        log.push_back("real");
    }
    Routine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The wait comes before the push, so starting the routine logs nothing and n ticks
            // take n later frames.
            co_await NextFrame();
            log.push_back("tick");
        }
    }
    Routine Holding(bool* destroyed) {
        Flag f{destroyed};
        // Far longer than the few frames stepped here, so this routine ends by being stopped and
        // not by running out.
        co_await Wait(1000);
        log.push_back("never");
    }
    Routine Child() {
        log.push_back("child-begin");
        co_await Wait(0.5);
        log.push_back("child-end");
    }
    Routine Parent() {
        log.push_back("parent-begin");
        co_await Child();
        log.push_back("parent-end");
    }
    Routine Immediate() {
        log.push_back("immediate");
        co_return;
    }
};

struct RoutineTest : ::testing::Test {
    test::TempDir dir;
    // Members are built in this order and destroyed in reverse: the device uses the folder, and
    // the scope uses the device.
    Device device{test::QuietOptions(dir.Path())};
    Device::Scope scope{device};
    Runner* r = device.CreateObject("R")->AddComponent<Runner>();
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            device.Step(dt);
    }
};

TEST_F(RoutineTest, GameTimeWaitStandsStillAtTimeScaleZeroButRealTimeGoesOn) {
    r->StartRoutine(r->Timed(1.0));
    r->StartRoutine(r->Realtime(1.0));
    EXPECT_EQ(r->log, (std::vector<std::string>{"start"})); // ran to its first wait at once
    device.GetTime().timeScale = 0;
    // 20 frames of 0.1 s make 2 s of real time, past the 1 s wait, while game time gains nothing.
    Frames(20);
    EXPECT_EQ(r->log, (std::vector<std::string>{"start", "real"}));
    device.GetTime().timeScale = 1;
    // 0.9 s of game time is still short of 1 s. The two frames after it reach 1.1 s, so the check
    // does not hang on rounding at exactly 1.0.
    Frames(9);
    EXPECT_EQ(r->log.size(), 2u);
    Frames(2);
    EXPECT_EQ(r->log.back(), "game");
    EXPECT_EQ(device.Routines().Count(), 0u);
}

TEST_F(RoutineTest, WaitZeroAndNextFrameResumeOnTheFollowingFrame) {
    r->StartRoutine(r->Frames(3));
    EXPECT_TRUE(r->log.empty());
    Frames(1);
    EXPECT_EQ(r->log.size(), 1u);
    // More frames than the loop has left: one tick is already logged, two follow, and then the
    // routine is over.
    Frames(5);
    EXPECT_EQ(r->log.size(), 3u);
}

TEST_F(RoutineTest, RoutinesDieWithTheirOwnerAndReleaseTheirLocals) {
    bool released = false;
    r->StartRoutine(r->Holding(&released));
    Frames(2);
    EXPECT_FALSE(released);
    device.Destroy(&r->gameObject());
    EXPECT_FALSE(released); // the object lives until the end of the frame
    Frames(1);
    EXPECT_TRUE(released);
    EXPECT_EQ(device.Routines().Count(), 0u);
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutines) {
    bool released = false;
    r->StartRoutine(r->Holding(&released));
    r->gameObject().SetActive(false);
    EXPECT_TRUE(released);
    EXPECT_EQ(device.Routines().Count(), 0u);
    // An inactive object refuses new routines: the returned id tests false and the refusal is
    // logged.
    EXPECT_FALSE(r->StartRoutine(r->Timed(1)));
    EXPECT_TRUE(device.GetLog().Contains("routine not started"));
}

TEST_F(RoutineTest, StopOneLeavesTheOthers) {
    bool released = false;
    RoutineId a = r->StartRoutine(r->Holding(&released));
    RoutineId b = r->StartRoutine(r->Frames(100));
    r->StopRoutine(a);
    EXPECT_TRUE(released);
    EXPECT_FALSE(device.Routines().IsRunning(a));
    EXPECT_TRUE(device.Routines().IsRunning(b));
    Frames(3);
    EXPECT_EQ(r->log.size(), 3u);
}

TEST_F(RoutineTest, AwaitingAChildContinuesWhenItEnds) {
    r->StartRoutine(r->Parent());
    EXPECT_EQ(r->log, (std::vector<std::string>{"parent-begin", "child-begin"}));
    Frames(4); // 0.4 s
    EXPECT_EQ(r->log.size(), 2u);
    // Brings the total to 0.6 s, past the child's 0.5 s wait. Parent resumes in the same frame the
    // child ends, so both end words appear together.
    Frames(2);
    EXPECT_EQ(r->log, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
    EXPECT_EQ(device.Routines().Count(), 0u);
}

TEST_F(RoutineTest, ARoutineThatNeverWaitsFinishesAtOnce) {
    RoutineId id = r->StartRoutine(r->Immediate());
    // The id tests false because the routine was already over when StartRoutine returned.
    EXPECT_FALSE(id);
    EXPECT_EQ(r->log, (std::vector<std::string>{"immediate"}));
}

} // namespace
} // namespace bramble
