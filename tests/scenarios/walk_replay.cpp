/*
 * Checks input scripts at two levels: played by a module inside a WalkRig, and given to the built
 * game, which runs headless as a separate process. The second test also has the game record its
 * input and searches that text for the scripted events.
 */
#include "engine/input/InputScriptPlayer.h"
#include "support/WalkRig.h"
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace bramble {
namespace {

namespace fs = std::filesystem;

const std::string kGame = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest";

// Returns the raw status from std::system, so callers compare it only with zero. The shell splits
// the command at spaces, so the paths must not contain any.
int RunGame(const fs::path& data, const std::string& extra) {
    std::string cmd = kGame + " --headless --data-dir " + data.string() + " " + extra + " 2>/dev/null";
    return std::system(cmd.c_str());
}

// A file that cannot be opened reads as an empty string, so the searches in it fail.
std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WalkReplay, AScriptedStickWalksThePlayerAtFullSpeed) {
    test::WalkRig rig;
    std::string error;
    std::optional<InputScript> script = InputScript::Parse("0 stick 0.1 0\n29 end", error);
    ASSERT_TRUE(script) << error;
    Vector3 before = rig.Position();
    rig.Game()->AddModule<InputScriptPlayer>(std::move(*script));
    // The stick is pushed on frames 0 to 29; with the one frame of delay, 31 steps hold 30 frames
    // of walking, or half a second.
    rig.Game().Step(31); // the player reads the stick a frame after the joystick does
    Vector3 moved = rig.Position() - before;
    moved.y = 0;
    EXPECT_NEAR(moved.Magnitude(), rig.Player().Movement()->MovementSpeed * 30.0f / 60.0f, 0.02f);
    rig.Game().Step(5);
    EXPECT_EQ(rig.Stick().joystickvector, Vector2{}) << "the stick is let go when the script ends";
}

TEST(WalkReplay, TheGameRecordsItsInputAndRefusesABadScript) {
    test::TempDir dir;
    fs::path script = dir.Path() / "walk.txt";
    fs::path recording = dir.Path() / "recorded.txt";
    std::ofstream(script) << "10 keydown W\n40 keyup W\n50 touch 2 300 200\n55 up 2\n60 end\n";
    ASSERT_EQ(RunGame(dir.Path() / "data", "--frames 80 --input-script " + script.string() +
                                               " --record-input " + recording.string()),
              0);
    std::string recorded = Read(recording);
    EXPECT_NE(recorded.find("10 keydown #"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("40 keyup #"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("50 touch 2 300 200"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("55 up 2"), std::string::npos) << recorded;
    // The 80 frames count from 0 to 79, so the recording ends with the run and not at the script's
    // own end at 60.
    EXPECT_NE(recorded.find("79 end"), std::string::npos) << recorded;

    // The second event lies before the first, and a script that goes back in time must make the
    // game exit with an error.
    std::ofstream(script) << "10 keydown W\n5 keyup W\n";
    EXPECT_NE(RunGame(dir.Path() / "data", "--frames 20 --input-script " + script.string()), 0);
    EXPECT_NE(
        RunGame(dir.Path() / "data", "--frames 20 --input-script " + (dir.Path() / "none.txt").string()), 0);
}

} // namespace
} // namespace bramble
