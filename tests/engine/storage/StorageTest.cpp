#include "engine/storage/FileIO.h"
#include "support/TestDevice.h"
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace bramble {
namespace {

TEST(PreferencesTest, ValuesSurviveADeviceRestart) {
    test::TempDir dir;
    {
        Device d(test::QuietOptions(dir.Path()));
        d.Prefs().SetInt("Streak", 4);
        d.Prefs().SetFloat("Volume", 0.25f);
        d.Prefs().SetString("Money", "21.5");
        d.Prefs().SetString("Gone", "x");
        d.Prefs().DeleteKey("Gone");
        EXPECT_TRUE(d.Prefs().Flush());
    }
    Device d(test::QuietOptions(dir.Path()));
    EXPECT_EQ(d.Prefs().GetInt("Streak"), 4);
    EXPECT_EQ(d.Prefs().GetFloat("Volume"), 0.25f);
    EXPECT_EQ(d.Prefs().GetString("Money"), "21.5");
    EXPECT_FALSE(d.Prefs().HasKey("Gone"));
    // A key read as another type gives the default.
    EXPECT_EQ(d.Prefs().GetInt("Money", -1), -1);
}

TEST(PreferencesTest, ShutdownFlushesUnsavedValues) {
    test::TempDir dir;
    {
        Device d(test::QuietOptions(dir.Path()));
        d.Prefs().SetInt("SfxOn", 0);
    }
    Device d(test::QuietOptions(dir.Path()));
    EXPECT_TRUE(d.Prefs().HasKey("SfxOn"));
}

TEST(PreferencesTest, UnreadableFileIsMovedAsideNotOverwritten) {
    test::TempDir dir;
    ASSERT_TRUE(FileIO::WriteAtomic(dir.Path() / "prefs.json", "{not json"));
    Device d(test::QuietOptions(dir.Path()));
    EXPECT_FALSE(d.Prefs().HasKey("anything"));
    EXPECT_TRUE(d.GetLog().Contains("moved aside"));
    int moved = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) {
            ++moved;
            EXPECT_EQ(*FileIO::ReadAll(e.path()), "{not json");
        }
    EXPECT_EQ(moved, 1);
}

TEST(FileIOTest, ReadRefusesFilesOverTheLimit) {
    test::TempDir dir;
    auto f = dir.Path() / "big.txt";
    ASSERT_TRUE(FileIO::WriteAtomic(f, std::string(1000, 'x')));
    std::string err;
    EXPECT_FALSE(FileIO::ReadAll(f, 999, &err));
    EXPECT_NE(err.find("larger"), std::string::npos);
    EXPECT_EQ(FileIO::ReadAll(f, 1000)->size(), 1000u);
    EXPECT_FALSE(FileIO::ReadAll(dir.Path() / "missing.txt"));
}

TEST(FileIOTest, WriteIntoMissingFolderFailsAndSaysWhy) {
    std::string err;
    EXPECT_FALSE(FileIO::WriteAtomic("/nonexistent-folder/x.json", "{}", &err));
    EXPECT_FALSE(err.empty());
}

// A writer killed at any moment leaves one of the complete versions, never a mix or a stub.
TEST(FileIOTest, KilledWriterLeavesACompleteFile) {
    test::TempDir dir;
    auto f = dir.Path() / "plot.json";
    const std::string a(3 << 20, 'a'), b(2 << 20, 'b');
    ASSERT_TRUE(FileIO::WriteAtomic(f, a));
    for (int round = 0; round < 6; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0;; ++i)
                FileIO::WriteAtomic(f, i % 2 ? a : b);
        }
        usleep(20000 + round * 7000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        auto text = FileIO::ReadAll(f);
        ASSERT_TRUE(text);
        EXPECT_TRUE(*text == a || *text == b) << "size " << text->size();
    }
}

} // namespace
} // namespace bramble
