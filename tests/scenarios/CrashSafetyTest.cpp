/*
 * Checks that a plot survives damage to its save file and a kill in the middle of saving. The
 * parameterized tests play one game to get a good save and backup, spoil the main file, then start
 * a second game on the same directory. The kill test does the same with a forked child that saves
 * without end. In each case the proof is what the later game rebuilds, together with which files
 * the directory then holds: the main save, its backup and copies moved aside.
 */
#include "engine/storage/FileIO.h"
#include "persistence/PlotReader.h"
#include "support/GameScenario.h"
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace bramble {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMain = "Bramblecrest_Slot1.json";
constexpr const char* kBackup = "Bramblecrest_Slot1.json.bak";

// Only the start of the name is compared, so whatever follows ".bad-" does not matter, and neither
// the main save nor its .bak file matches.
std::vector<fs::path> Quarantined(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(std::string(kMain) + ".bad-", 0) == 0) out.push_back(e.path());
    return out;
}

// Plays a first game that leaves two crates on the plot, saved twice so a backup exists.
std::string TwoCratePlot(const fs::path& dir) {
    test::GameDevice game(dir);
    game.Start();
    EXPECT_TRUE(game.UntilPlaying());
    game.With([&] {
        game->Instantiate("WoodCrate", {16, 0.2f, 3}, Quaternion::Identity());
        game->Instantiate("WoodCrate", {20, 0.2f, -3}, Quaternion::Identity());
    });
    game.Step(2);
    game.With([&] {
        game.Plot()->SavePlotData(false);
        game.Plot()->SavePlotData(false);
    });
    // The bytes are read before the local game is destroyed on return, so they are what the second
    // save wrote.
    return *FileIO::ReadAll(dir / kMain);
}

// The text in what becomes the test's name suffix, so it must be unique and hold only letters,
// digits or underscores. The lambdas for make must capture nothing, or they would not convert to a
// function pointer.
struct Damage {
    const char* what;
    std::string (*make)(const std::string& good);
};

class DamagedSave : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSave, IsMovedAsideAndTheBackupIsPlayedWithoutBeingLost) {
    test::TempDir dir;
    std::string good = TwoCratePlot(dir.Path());
    std::string backup = *FileIO::ReadAll(dir.Path() / kBackup);
    std::string damaged = GetParam().make(good);
    // The temporary stream closes at the end of this statement, so the damaged bytes are on disk
    // before the game starts.
    std::ofstream(dir.Path() / kMain, std::ios::binary | std::ios::trunc) << damaged;

    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    EXPECT_EQ(game.Plot()->instantiatedObjects.size(), 2u) << "the backup's crates are back";
    auto aside = Quarantined(dir.Path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(*FileIO::ReadAll(aside[0]), damaged);
    EXPECT_TRUE(game->GetLog().Contains("moved aside"));
    EXPECT_EQ(*FileIO::ReadAll(dir.Path() / kBackup), backup);

    // The next autosave writes a whole plot again and the good backup is still there.
    game.With([&] { game.Plot()->SavePlotData(false); });
    PlotReader reader;
    EXPECT_EQ(reader.ReadFile(dir.Path() / kMain).plot.savedObjects.size(), 2u);
    EXPECT_TRUE(IsReadable(reader.ReadFile(dir.Path() / kBackup).status));
}

// Each case is refused for a different reason. TooLarge appends 64 << 20 = 67,108,864 spaces to a
// good save, which is still valid JSON, so size alone condemns it.
INSTANTIATE_TEST_SUITE_P(
    CrashSafety, DamagedSave,
    ::testing::Values(
        Damage{"Truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        Damage{
            "Garbage",
            [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n\xff\xfe not a plot \xc3", 24); }},
        Damage{"NullObjects",
               [](const std::string&) { return std::string("{\n  \"savedObjects\": null\n}"); }},
        Damage{"TooDeep",
               [](const std::string&) {
                   // The brackets balance, so only the depth is wrong: one object, its list and
                   // 100 more lists make 102 levels.
                   return "{\"savedObjects\": [" + std::string(100, '[') + std::string(100, ']') + "]}";
               }},
        Damage{"TooLarge",
               [](const std::string& good) { return good + std::string(size_t(64) << 20, ' '); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.what); });

TEST(CrashSafety, WithNoUsableCopyThePlotStartsNewAndTheDamagedFileIsKept) {
    test::TempDir dir;
    std::ofstream(dir.Path() / kMain) << "{\"savedObjects\": [ {\"prefabName\": \"WoodCr";
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    EXPECT_TRUE(game.Plot()->instantiatedObjects.empty());
    EXPECT_EQ(Quarantined(dir.Path()).size(), 1u);
    game.With([&] { game.Plot()->SavePlotData(false); });
    PlotReader reader;
    EXPECT_EQ(reader.ReadFile(dir.Path() / kMain).status, PlotReadStatus::Empty);
    EXPECT_EQ(Quarantined(dir.Path()).size(), 1u);
}

// A game that autosaves over and over is killed at random moments; the next start always finds
// one whole plot.
TEST(CrashSafety, AGameKilledDuringItsSaveLeavesALoadablePlot) {
    // Crate i stands at column i % 20 and row i / 20, so 300 crates fill 20 by 15 separate spots
    // one unit apart.
    constexpr int kCrates = 300;
    for (int delayMs : {2, 7, 15}) {
        SCOPED_TRACE(delayMs);
        test::TempDir dir;
        // The child writes one byte after its first complete save. Without that signal the kill
        // could come before there is a plot to load.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            test::GameDevice game(dir.Path());
            game.Start();
            // Leaving by _exit keeps the child from running the exit handlers and test reporting
            // it inherited from the parent.
            if (!game.UntilPlaying()) ::_exit(3);
            game.With([&] {
                for (int i = 0; i < kCrates; ++i)
                    game->Instantiate("WoodCrate", {7.0f + float(i % 20), 0.2f, -10.0f + float(i / 20)},
                                      Quaternion::Identity());
            });
            game.Step(2);
            for (bool first = true;; first = false) {
                game.With([&] { game.Plot()->SavePlotData(false); });
                if (first) {
                    char c = 1;
                    (void)!::write(ready[1], &c, 1);
                }
            }
        }
        ::close(ready[1]);
        // With the parent's write end closed, a child that ends early makes read return 0 instead
        // of blocking forever.
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the game finished no save";
        ::close(ready[0]);
        ::usleep(useconds_t(delayMs) * 1000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Confirms that the kill ended the child, and not its own _exit(3).
        ASSERT_TRUE(WIFSIGNALED(status));

        test::GameDevice game(dir.Path());
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        EXPECT_EQ(game.Plot()->instantiatedObjects.size(), size_t(kCrates));
        EXPECT_TRUE(Quarantined(dir.Path()).empty());
    }
}

} // namespace
} // namespace bramble
