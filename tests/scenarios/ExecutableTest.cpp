/*
 * Runs the built game as a separate process and judges it from outside, by its exit status and the
 * files in its data directory. One test runs it twice for a fixed number of frames, with a
 * hand-written plot put in place between the runs. The other starts it without a frame limit,
 * waits for the log to report a loaded game and ends it with SIGTERM.
 */
#include "engine/core/Log.h"
#include "engine/storage/FileIO.h"
#include "persistence/PlotReader.h"
#include "support/TestDevice.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bramble {
namespace {

namespace fs = std::filesystem;

const std::string kGame = std::string(BRAMBLE_BINARY_DIR) + "/src/app/bramblecrest";

// Returns the raw status of std::system, so compare it with 0 only. The shell splits extra at its
// spaces, which lets one string carry an option and its value.
int RunGame(const fs::path& data, const std::string& extra) {
    std::string cmd =
        kGame + " --headless --single --data-dir " + data.string() + " " + extra + " 2>/dev/null";
    return std::system(cmd.c_str());
}

// Gives "" when the file is absent, is not JSON or has no Money. Parsing with exceptions off turns
// bad text into a discarded value, which is_object() rejects.
std::string PrefsMoney(const fs::path& data) {
    auto text = FileIO::ReadAll(data / "prefs.json");
    if (!text) return "";
    auto j = nlohmann::json::parse(*text, nullptr, false);
    return j.is_object() && j.contains("Money") ? j["Money"].value("string", "") : "";
}

// The whole executable: a first run leaves an empty plot and the starting money; a second run
// rebuilds a plot and, when its frames are up, saves it again as it stands.
TEST(GameExecutable, ARunSavesWhenItEndsAndTheNextRunRebuildsThePlot) {
    test::TempDir dir;
    fs::path data = dir.Path() / "data";
    ASSERT_EQ(RunGame(data, "--frames 200"), 0);
    PlotReader reader;
    EXPECT_EQ(reader.ReadFile(data / "Bramblecrest_Slot1.json").status, PlotReadStatus::Empty);
    EXPECT_EQ(PrefsMoney(data), "20");

    std::ofstream(data / "Bramblecrest_Slot1.json") << R"({"savedObjects": [
      {"prefabName": "WoodCrate", "position": {"x": 16.0, "y": 0.2, "z": 2.0}},
      {"prefabName": "StoneWall", "position": {"x": 20.0, "y": 0.0, "z": -4.0}},
      {"prefabName": "GardenLamp", "position": {"x": 12.0, "y": 0.0, "z": 6.0}}]})";
    // Removing the first run's log means the lines searched for below come from the second run.
    fs::remove(data / "bramblecrest.log");
    ASSERT_EQ(RunGame(data, "--frames 200"), 0);
    std::string log = *FileIO::ReadAll(data / "bramblecrest.log");
    EXPECT_NE(log.find("rebuilding 3 objects"), std::string::npos) << log;
    EXPECT_NE(log.find("game loaded"), std::string::npos) << log;
    PlotReadResult saved = reader.ReadFile(data / "Bramblecrest_Slot1.json");
    ASSERT_EQ(saved.status, PlotReadStatus::Ok);
    ASSERT_EQ(saved.plot.savedObjects.size(), 3u);
    EXPECT_EQ(saved.plot.savedObjects[0].prefabName, "StoneWall") << "saved in the order the plot finds them";
    EXPECT_EQ(saved.plot.savedObjects[2].childrenData.size(), 2u) << "the lamp's post and lantern";
}

TEST(GameExecutable, TerminatingTheGameSavesBeforeItEnds) {
    test::TempDir dir;
    fs::path data = dir.Path() / "data";
    fs::create_directories(data);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Keeps the text alive for the pointer handed to execl, which returns only if it fails.
        std::string dataArg = data.string();
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execl(kGame.c_str(), kGame.c_str(), "--headless", "--single", "--data-dir", dataArg.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool loaded = false;
    // Waits at most 400 * 25 ms = 10 seconds. The log may not exist yet, so a failed read just
    // means another try.
    for (int i = 0; i < 400 && !loaded; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        auto log = FileIO::ReadAll(data / "bramblecrest.log");
        loaded = log && log->find("game loaded") != std::string::npos;
    }
    ASSERT_TRUE(loaded) << "the game did not finish loading";
    // With the file gone, finding it again at the end proves that the termination itself saved.
    fs::remove(data / "Bramblecrest_Slot1.json"); // an autosave may already have written it
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A normal exit shows that the game handled the signal and was not killed by it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string log = *FileIO::ReadAll(data / "bramblecrest.log");
    EXPECT_NE(log.find("terminate signal received"), std::string::npos);
    PlotReader reader;
    EXPECT_EQ(reader.ReadFile(data / "Bramblecrest_Slot1.json").status, PlotReadStatus::Empty);
    EXPECT_EQ(PrefsMoney(data), "20");
}

} // namespace
} // namespace bramble
