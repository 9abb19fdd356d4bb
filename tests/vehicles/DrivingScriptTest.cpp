/*
 * Runs text scripts through BuildScriptRunner to drive a vehicle without direct calls to the
 * driving code. Parse turns the text into a script or gives an error; the runner, added as a
 * component, then carries out the steps as the game is stepped and sets finished at the end.
 * Malformed text is refused while parsing, but an unknown key or object only shows up in the log
 * when its step is reached.
 */
#include "building/BuildScript.h"
#include "player/PlayerHand.h"
#include "vehicles/DriveKeys.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// The scripted player steps a headless run drives with: up to the truck, in through its prompt
// with the interact key, a stretch of the forward key, and out through the exit button.
class DrivingScript : public ::testing::TestWithParam<const char*> {};

TEST_P(DrivingScript, AScriptGetsInDrivesAndGetsOutThroughThePromptAndTheButtons) {
    test::WalkRig rig;
    test::GameDevice& game = rig.Game();
    VehicleScript* truck = test::Vehicle(game, GetParam());
    ASSERT_NE(truck, nullptr);
    Vector3 parked = truck->transform().Position();
    std::string error;
    // The counts add up to 180 frames: 20 and 10 around the interact, 90 with the key held, 30
    // with none, and 30 after leaving. The loop's limit of 600 leaves ample room.
    auto script = BuildScript::Parse(std::string("beside ") + GetParam() +
                                         "\nframes 20\ninteract\nframes 10\nhold 90 w\nhold 30\nleave\nframes 30\n",
                                     error);
    ASSERT_TRUE(script) << error;
    BuildScriptRunner* runner = game.With([&] {
        auto* r = game->CreateObject("BuildScript")->AddComponent<BuildScriptRunner>();
        r->script = std::move(*script);
        return r;
    });
    bool drove = false;
    for (int i = 0; i < 600 && !runner->finished; ++i) {
        game.Step();
        // Remembered across steps, because the script has already left the vehicle by the time the
        // loop ends.
        drove = drove || rig.Player().IsDriving;
    }
    ASSERT_TRUE(runner->finished);
    EXPECT_TRUE(drove) << "the interact key opened the truck's panel and got in";
    EXPECT_GT(test::Flat(truck->transform().Position() - parked).Magnitude(), 10.0f) << "the forward key drove it";
    EXPECT_FALSE(rig.Player().IsDriving) << "the exit button got out";
    EXPECT_EQ(rig.Player().transform().Parent(), nullptr);
    EXPECT_LT(test::Flat(rig.Position() - truck->transform().Position()).Magnitude(), 8.0f)
        << "on foot beside it, not back at the spawn point: at " << rig.Position().x << "," << rig.Position().y << ","
        << rig.Position().z << ", the vehicle at " << truck->transform().Position().x << ","
        << truck->transform().Position().y << "," << truck->transform().Position().z;
    // A refused step does not stop the run, so finished alone would not show that each step
    // worked.
    EXPECT_FALSE(game->GetLog().Contains(") refused:")) << "every step was carried out";
}

// The whole test runs once per name, each time in a freshly loaded game.
INSTANTIATE_TEST_SUITE_P(Vehicles, DrivingScript, ::testing::Values("Truck", "Roadster"));

TEST(DrivingScriptText, BadKeysAndStepsAreRefused) {
    std::string error;
    EXPECT_FALSE(BuildScript::Parse("hold w 30", error)) << "frames come first";
    // The message must quote the offending word, so that a script's writer can find it.
    EXPECT_NE(error.find("\"w\" is not a number"), std::string::npos) << error;
    EXPECT_FALSE(BuildScript::Parse("beside", error));
    EXPECT_FALSE(BuildScript::Parse("leave now", error));
    EXPECT_FALSE(BuildScript::Parse("beside Truck far", error)) << "the distance is a number";
    // A key without a name is refused when its step comes; the run goes on.
    test::WalkRig rig;
    // All three lines are well formed and parse; each one fails only when it runs.
    auto script = BuildScript::Parse("hold 3 nosuchkey\nleave\nbeside NoSuchThing\n", error);
    ASSERT_TRUE(script) << error;
    BuildScriptRunner* runner = rig.Game().With([&] {
        auto* r = rig.Game()->CreateObject("BuildScript")->AddComponent<BuildScriptRunner>();
        r->script = std::move(*script);
        return r;
    });
    for (int i = 0; i < 30 && !runner->finished; ++i)
        rig.Game().Step();
    EXPECT_TRUE(runner->finished);
    // One reason for each line of the script, in order. Finding all three shows that the run
    // carried on after each refusal.
    for (const char* why : {"no key \"nosuchkey\"", "refused: not driving", "refused: no such object"})
        EXPECT_TRUE(rig.Game()->GetLog().Contains(why)) << why;
}

} // namespace
} // namespace bramble
