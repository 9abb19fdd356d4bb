/*
 * Exercises preferences and file storage against real files in a temporary folder. The preference
 * tests save through a device or a bare Preferences object, or plant a prefs.json by hand, then
 * open a new reader on the same folder, so the values checked have passed through the disk. Where
 * the file is damaged or odd, the log or the error callback is checked as well as the values. The
 * file tests call FileIO directly, one of them from a child process that is killed while writing.
 */
#include "engine/storage/FileIO.h"
#include "engine/storage/Preferences.h"
#include "support/FifoWatch.h"
#include "support/TestDevice.h"
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace bramble {
namespace {

TEST(PreferencesTest, ValuesSurviveADeviceRestart) {
    test::TempDir dir;
    {
        // The inner block destroys this device before the second one opens the same folder.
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
        // No Flush follows, so the value can reach the disk only through the end of the device's
        // life.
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
    // The folder is searched by prefix because the rest of the moved file's name is not fixed
    // here.
    for (auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) {
            ++moved;
            EXPECT_EQ(*FileIO::ReadAll(e.path()), "{not json");
        }
    EXPECT_EQ(moved, 1);
}

TEST(PreferencesTest, AFifoInPlaceOfTheFileIsRefusedUnopenedAndTheBackupIsRead) {
    test::TempDir dir;
    {
        Preferences prefs(dir.Path() / "prefs.json", [](const std::string&) {});
        prefs.Load();
        prefs.SetString("Money", "77");
        ASSERT_TRUE(prefs.Flush());
        // The second save turns the file holding 77 into the backup. Once the file with 78 is
        // removed, 77 can come only from there.
        prefs.SetString("Money", "78");
        ASSERT_TRUE(prefs.Flush());
    }
    std::filesystem::remove(dir.Path() / "prefs.json");
    // The FIFO must be in place before the device is built, since loading happens during its
    // start-up.
    test::FifoWatch fifo(dir.Path() / "prefs.json");
    ASSERT_TRUE(fifo.Created());
    Device d(test::QuietOptions(dir.Path()));
    EXPECT_FALSE(fifo.OpenedByAReader()) << "opening a FIFO waits for a writer: start-up would hang";
    EXPECT_TRUE(d.GetLog().Contains("not a regular file"));
    EXPECT_EQ(d.Prefs().GetString("Money"), "77");
    EXPECT_TRUE(d.Prefs().Flush());
    // Equal contents show that the save put a regular file where the FIFO was and that the backup
    // still holds the recovered value.
    EXPECT_EQ(*FileIO::ReadAll(dir.Path() / "prefs.json.bak"), *FileIO::ReadAll(dir.Path() / "prefs.json"));
}

TEST(PreferencesTest, AByteOrderMarkIsAccepted) {
    test::TempDir dir;
    ASSERT_TRUE(FileIO::WriteAtomic(dir.Path() / "prefs.json", "\xEF\xBB\xBF{\"Streak\": {\"int\": 3}}"));
    Device d(test::QuietOptions(dir.Path()));
    EXPECT_EQ(d.Prefs().GetInt("Streak"), 3);
    EXPECT_FALSE(d.GetLog().Contains("preferences"));
}

// Each save keeps the file it replaced as the backup; a damaged file's readable entries win
// over the backup's, which fills in the rest.
TEST(PreferencesTest, DamagedEntriesComeFromTheBackupAndTheRestFromTheFile) {
    test::TempDir dir;
    auto file = dir.Path() / "prefs.json";
    {
        Preferences prefs(file, [](const std::string&) {});
        prefs.Load();
        prefs.SetInt("A", 1);
        prefs.SetInt("B", 1);
        prefs.SetInt("C", 1);
        ASSERT_TRUE(prefs.Flush());
        // The first save had no earlier file to keep, so there is no backup yet.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "prefs.json.bak"));
        prefs.SetInt("A", 2);
        prefs.SetInt("B", 2);
        prefs.SetInt("C", 2);
        prefs.SetInt("D", 2);
        ASSERT_TRUE(prefs.Flush());
    }
    std::string text = *FileIO::ReadAll(file);
    // find gives the opening quote, so + 1 lands on the letter B itself. The byte 0xFF cannot
    // occur in valid UTF-8, and the file keeps its length.
    text[text.find("\"B\"") + 1] = '\xFF'; // B's entry no longer parses, nor does the file
    ASSERT_TRUE(FileIO::WriteAtomic(file, text));
    std::vector<std::string> errors;
    Preferences prefs(file, [&](const std::string& e) { errors.push_back(e); });
    prefs.Load();
    EXPECT_EQ(prefs.GetInt("A"), 2);
    EXPECT_EQ(prefs.GetInt("B"), 1) << "from the backup";
    EXPECT_EQ(prefs.GetInt("C"), 2);
    // D was first saved in the second version, so a reader that dropped the damaged file and took
    // the whole backup would lose it.
    EXPECT_EQ(prefs.GetInt("D"), 2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("3 entries read from it, 1 from the backup"), std::string::npos) << errors[0];
}

TEST(FileIOTest, ReadRefusesFilesOverTheLimit) {
    test::TempDir dir;
    auto f = dir.Path() / "big.txt";
    ASSERT_TRUE(FileIO::WriteAtomic(f, std::string(1000, 'x')));
    std::string err;
    // The limit is inclusive: 1000 bytes are refused at 999 and read at 1000.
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
    // The two versions differ in both length and letter, so a cut-off or mixed file equals
    // neither. Megabytes of data make it likelier that the kill lands during a write.
    const std::string a(3 << 20, 'a'), b(2 << 20, 'b');
    ASSERT_TRUE(FileIO::WriteAtomic(f, a));
    for (int round = 0; round < 6; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child loops until it is killed and so cannot return into the test framework,
            // where it would run the remaining tests a second time.
            for (int i = 0;; ++i)
                FileIO::WriteAtomic(f, i % 2 ? a : b);
        }
        // The wait grows from 20 ms to 55 ms over the six rounds, so the kills fall at different
        // points of the writing.
        usleep(20000 + round * 7000);
        kill(pid, SIGKILL);
        int status = 0;
        // Waiting for the child's end means no writer is left when the file is read, and no zombie
        // stays behind.
        waitpid(pid, &status, 0);
        auto text = FileIO::ReadAll(f);
        ASSERT_TRUE(text);
        EXPECT_TRUE(*text == a || *text == b) << "size " << text->size();
    }
}

} // namespace
} // namespace bramble
