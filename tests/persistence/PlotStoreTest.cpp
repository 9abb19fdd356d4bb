/*
 * Exercises the store against real files: which copy a load picks, what a save does to the
 * previous one, and what is left on disk when either goes wrong. Most tests write numbered
 * generations, then damage, block or remove a file and check by generation which plot survived. A
 * new store object stands for a new start of the program, since whether saving is allowed depends
 * on what that object has loaded. The later tests use Unix processes, signals and limits to
 * interrupt saves part way.
 */
#include "persistence/PlotStore.h"
#include "engine/core/Log.h"
#include "persistence/PlotWriter.h"
#include "support/FifoWatch.h"
#include "support/TestDevice.h"
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bramble {
namespace {

namespace fs = std::filesystem;

// A plot whose every record carries its generation, so a mix of two saves would show.
PlotData Generation(int generation, int objects = 3) {
    // Equal arguments give equal plots, so tests can call this again for the expected value
    // instead of keeping a copy. The child and the field without a value make sure that nesting
    // and null survive the file too.
    PlotData plot;
    for (int i = 0; i < objects; ++i) {
        SavedObjectData& o = plot.savedObjects.emplace_back();
        o.prefabName = "Gen" + std::to_string(generation);
        o.position = {float(i), 0.5f, -float(i)};
        o.scriptsData.push_back(
            {"PlantPotScript", {{"FruitID", std::to_string(i)}, {"LastGrowthTime", std::nullopt}}});
        o.childrenData.emplace_back().prefabName = "Leaf";
    }
    return plot;
}

std::string ReadText(const fs::path& path) {
    // Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened
    // reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns matching folders as well as files, in no fixed order. With the prefix "." it finds the
// store's temporaries, whose names begin with a dot.
std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

class PlotStoreFiles : public ::testing::Test {
protected:
    PlotStoreFiles() { log_.SetEcho(false); }
    PlotStore Store() { return PlotStore(dir_.Path(), log_); }
    fs::path Main() const { return dir_.Path() / PlotStore::kFileName; }
    fs::path Backup() const { return dir_.Path() / (std::string(PlotStore::kFileName) + ".bak"); }

    test::TempDir dir_;
    Log log_;
};

TEST_F(PlotStoreFiles, EachSaveKeepsThePreviousOneAsTheBackup) {
    PlotStore store = Store();
    EXPECT_EQ(store.Load().kind, PlotLoadResult::Kind::New);
    ASSERT_TRUE(store.Save(Generation(1)));
    // The first save has no predecessor, so there is nothing to keep as a backup.
    EXPECT_FALSE(fs::exists(Backup()));
    ASSERT_TRUE(store.Save(Generation(2)));
    ASSERT_TRUE(store.Save(Generation(3)));
    EXPECT_EQ(ReadText(Main()), PlotWriter::Write(Generation(3)));
    EXPECT_EQ(ReadText(Backup()), PlotWriter::Write(Generation(2)));
    EXPECT_TRUE(FilesStartingWith(dir_.Path(), ".").empty()) << "no temporary file stays behind";

    // Loading through a new store proves that the plot comes from the disk and not from the store
    // that wrote it.
    PlotLoadResult loaded = Store().Load();
    EXPECT_EQ(loaded.kind, PlotLoadResult::Kind::Objects);
    EXPECT_EQ(loaded.source, PlotLoadResult::Source::Main);
    EXPECT_EQ(loaded.plot, Generation(3));

    // A saved plot without objects loads as Empty, which is distinct from New, the result when
    // there is no save at all.
    ASSERT_TRUE(store.Save(PlotData{}));
    EXPECT_EQ(Store().Load().kind, PlotLoadResult::Kind::Empty);
}

TEST_F(PlotStoreFiles, ADamagedSaveIsMovedAsideAndTheBackupIsUsedWithoutBeingLost) {
    std::string good = PlotWriter::Write(Generation(2));
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"garbage", "\x7f"
                    "ELF\x02\x01 definitely not a plot"},
        {"savedObjects null", "{\n  \"savedObjects\": null\n}"},
        // Valid JSON that is not a plot: read as an empty one, the first save would empty the
        // plot and the second its backup.
        {"savedObjects missing", "{}"},
        {"savedObjects misspelt", "{\n  \"savedObject\": " + good.substr(good.find('['))},
        {"savedObjects an object", R"({"savedObjects": {"prefabName": "Gen2"}})"},
        {"savedObjects a string", R"({"savedObjects": "[]"})"},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so files moved aside by one cannot be counted in the
        // next.
        test::TempDir dir;
        {
            // Two saves leave generation 2 as the main file and 1 as the backup. Only the main
            // file is damaged afterwards, so loading generation 1 proves that the backup was used.
            PlotStore store(dir.Path(), log_);
            store.Load();
            ASSERT_TRUE(store.Save(Generation(1)));
            ASSERT_TRUE(store.Save(Generation(2)));
        }
        fs::path main = dir.Path() / PlotStore::kFileName;
        fs::path backup = dir.Path() / (std::string(PlotStore::kFileName) + ".bak");
        std::ofstream(main, std::ios::binary | std::ios::trunc) << c.text;
        // The log is shared by all cases. Without this, a message from an earlier case would
        // satisfy the check below.
        log_.ClearLines();

        PlotStore store(dir.Path(), log_);
        PlotLoadResult loaded = store.Load();
        EXPECT_EQ(loaded.source, PlotLoadResult::Source::Backup) << c.name;
        EXPECT_EQ(loaded.plot, Generation(1)) << c.name;
        ASSERT_EQ(loaded.quarantined.size(), 1u) << c.name;
        EXPECT_EQ(ReadText(loaded.quarantined[0]), c.text)
            << c.name << ": the damaged file is kept as it was";
        EXPECT_NE(loaded.quarantined[0].filename().string().find(".bad-"), std::string::npos);
        EXPECT_TRUE(log_.Contains("moved aside")) << c.name;
        // Loading from the backup does not write a new main file; that is left to the next save.
        EXPECT_FALSE(fs::exists(main)) << c.name;

        // The next save must not turn anything but a good save into the backup.
        ASSERT_TRUE(store.Save(Generation(3))) << c.name;
        // With no main file in place, this save has nothing to turn into a backup, so generation 1
        // stays. The save after it finds generation 3 as a good main file and moves that into the
        // backup.
        EXPECT_EQ(ReadText(backup), PlotWriter::Write(Generation(1))) << c.name;
        ASSERT_TRUE(store.Save(Generation(4))) << c.name;
        EXPECT_EQ(ReadText(backup), PlotWriter::Write(Generation(3))) << c.name;
    }
}

TEST_F(PlotStoreFiles, AFifoInPlaceOfTheSaveIsRefusedUnopenedAndTheBackupIsUsed) {
    {
        PlotStore store = Store();
        store.Load();
        ASSERT_TRUE(store.Save(Generation(1)));
        ASSERT_TRUE(store.Save(Generation(2)));
    }
    fs::remove(Main());
    // The FIFO takes the name of the save file, and the watch notes whether anything opened it for
    // reading.
    test::FifoWatch fifo(Main());
    ASSERT_TRUE(fifo.Created());
    PlotStore store = Store();
    PlotLoadResult loaded = store.Load();
    EXPECT_FALSE(fifo.OpenedByAReader()) << "opening a FIFO waits for a writer: start-up would hang";
    // This counts as a file that could not be read, not as a damaged one.
    EXPECT_EQ(loaded.mainStatus, PlotReadStatus::IoError);
    EXPECT_TRUE(log_.Contains("not a regular file"));
    EXPECT_EQ(loaded.source, PlotLoadResult::Source::Backup);
    EXPECT_EQ(loaded.plot, Generation(1));
    // The first save moves the FIFO aside and keeps the backup that was loaded.
    ASSERT_TRUE(store.Save(Generation(3)));
    EXPECT_EQ(ReadText(Backup()), PlotWriter::Write(Generation(1)));
    EXPECT_EQ(Store().Load().plot, Generation(3));
}

TEST_F(PlotStoreFiles, ASaveWithAByteOrderMarkIsRead) {
    // The three bytes are the UTF-8 byte order mark, which some editors put in front of text. It
    // must not make a good plot count as damaged.
    std::ofstream(Main(), std::ios::binary) << "\xEF\xBB\xBF" << PlotWriter::Write(Generation(5));
    PlotLoadResult loaded = Store().Load();
    EXPECT_EQ(loaded.source, PlotLoadResult::Source::Main);
    EXPECT_EQ(loaded.plot, Generation(5));
    EXPECT_TRUE(loaded.quarantined.empty());
}

TEST_F(PlotStoreFiles, WithoutAMainFileTheBackupIsLoaded) {
    PlotStore store = Store();
    store.Load();
    ASSERT_TRUE(store.Save(Generation(1)));
    ASSERT_TRUE(store.Save(Generation(2)));
    // A missing main file alone must not pass for a first start, as the next save would then build
    // on an empty plot.
    fs::remove(Main());
    PlotLoadResult loaded = Store().Load();
    EXPECT_EQ(loaded.source, PlotLoadResult::Source::Backup);
    EXPECT_EQ(loaded.plot, Generation(1));
}

TEST_F(PlotStoreFiles, WhenEveryCopyIsDamagedThePlotStartsAsNewAndBothAreKept) {
    // The two copies fail differently: the main file is cut off and does not parse, while the
    // backup is valid JSON without a list of objects.
    std::ofstream(Main()) << "{\"savedObjects\": [";
    std::ofstream(Backup()) << "{\"savedObjects\": null}";
    PlotLoadResult loaded = Store().Load();
    EXPECT_EQ(loaded.kind, PlotLoadResult::Kind::New);
    EXPECT_TRUE(loaded.LostPlot());
    EXPECT_EQ(loaded.quarantined.size(), 2u);
    // Two files in total means that both were renamed, not copied, as the originals would
    // otherwise be counted too.
    EXPECT_EQ(FilesStartingWith(dir_.Path(), PlotStore::kFileName).size(), 2u);
    EXPECT_TRUE(log_.Contains("the plot starts as new"));
    // The files set aside are still in the folder, but the second load finds neither a main file
    // nor a backup and treats that as an ordinary first start.
    EXPECT_FALSE(Store().Load().LostPlot()) << "a plain first start is not a lost plot";
}

TEST_F(PlotStoreFiles, AFailedSaveKeepsThePreviousPlotAndTheNextSaveTriesAgain) {
    PlotStore store = Store();
    store.Load();
    ASSERT_TRUE(store.Save(Generation(1)));
    ASSERT_TRUE(store.Save(Generation(2)));
    std::string before = ReadText(Main());

    // Something in the way of the temporary file: the write cannot even start.
    fs::path blocker =
        dir_.Path() / ("." + std::string(PlotStore::kFileName) + ".tmp-" + std::to_string(::getpid()));
    // The temporary's name ends in the process number, so the test can work it out beforehand. A
    // folder of that name cannot be opened for writing.
    fs::create_directory(blocker);
    EXPECT_FALSE(store.Save(Generation(3)));
    EXPECT_TRUE(log_.Contains("plot save failed"));
    EXPECT_EQ(ReadText(Main()), before);
    EXPECT_EQ(ReadText(Backup()), PlotWriter::Write(Generation(1))) << "a failed save keeps the older backup";
    fs::remove(blocker);
    EXPECT_TRUE(store.Save(Generation(4)));
    EXPECT_EQ(Store().Load().plot, Generation(4));
    // Generation 3 never reached the disk, so the main file that this save replaced was still
    // generation 2.
    EXPECT_EQ(ReadText(Backup()), PlotWriter::Write(Generation(2)));
}

TEST_F(PlotStoreFiles, ADiskThatFillsUpMidWriteLeavesNoHalfWrittenPlot) {
    PlotStore store = Store();
    store.Load();
    ASSERT_TRUE(store.Save(Generation(1)));
    std::string before = ReadText(Main());
    PlotData big = Generation(2, 5000);
    // The plot has to be well above the limit set below: over 262144 bytes against 65536, so the
    // write gets going and then fails.
    ASSERT_GT(PlotWriter::Write(big).size(), size_t(256) << 10);

    // A file size limit stands in for a full disk: the write stops with an error part way.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write returns an error that the store can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again afterwards.
    struct rlimit small = old;
    small.rlim_cur = 64 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored, because the limit covers every
    // file this process writes, including any test report.
    bool saved = store.Save(big);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(log_.Contains("plot save failed"));
    EXPECT_EQ(ReadText(Main()), before);
    EXPECT_TRUE(FilesStartingWith(dir_.Path(), ".").empty()) << "the partial temporary file is removed";
    // The same store and plot succeed once there is room, so the failure left nothing behind that
    // blocks later saves.
    EXPECT_TRUE(store.Save(big));
    EXPECT_EQ(Store().Load().plot.savedObjects.size(), 5000u);
}

TEST_F(PlotStoreFiles, APlotThatWasNotReadIsNeverReplaced) {
    {
        PlotStore store = Store();
        store.Load();
        ASSERT_TRUE(store.Save(Generation(1)));
    }
    std::string before = ReadText(Main());
    PlotStore notLoaded = Store();
    // A main file exists that this store has never read, so it refuses to save and leaves the file
    // untouched.
    EXPECT_FALSE(notLoaded.SaveAllowed());
    EXPECT_FALSE(notLoaded.Save(Generation(2)));
    EXPECT_TRUE(log_.Contains("has not been loaded yet"));
    EXPECT_EQ(ReadText(Main()), before);

    // A save file that cannot be read (here: a folder in its place) blocks saving over it; the
    // first save moves it aside, keeping whatever it holds.
    fs::rename(Main(), dir_.Path() / "kept.json");
    fs::create_directory(Main());
    std::ofstream(Main() / "inside") << "x";
    PlotStore store = Store();
    PlotLoadResult loaded = store.Load();
    EXPECT_EQ(loaded.mainStatus, PlotReadStatus::IoError);
    // SaveAllowed is false here as well, yet Save succeeds. The difference is that this store has
    // tried to load: it knows the file is unreadable and can move it aside first.
    EXPECT_FALSE(store.SaveAllowed());
    ASSERT_TRUE(store.Save(Generation(3)));
    EXPECT_TRUE(log_.Contains("unread save file was moved aside"));
    auto aside = FilesStartingWith(dir_.Path(), std::string(PlotStore::kFileName) + ".bad-");
    ASSERT_EQ(aside.size(), 1u);
    // The folder was moved with its contents, so nothing the player might still recover is lost.
    EXPECT_TRUE(fs::exists(aside[0] / "inside"));
    EXPECT_EQ(Store().Load().plot, Generation(3));
}

TEST_F(PlotStoreFiles, LeftoverTemporariesOfDeadSavesAreRemoved) {
    // A child that exits at once and has been waited for supplies a process number that no longer
    // belongs to a running process.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    std::string tmp = "." + std::string(PlotStore::kFileName) + ".tmp-";
    fs::path dead = dir_.Path() / (tmp + std::to_string(child));
    fs::path ours = dir_.Path() / (tmp + std::to_string(::getpid()));
    fs::path other = dir_.Path() / ".unrelated.tmp-1";
    for (const auto& p : {dead, ours, other})
        std::ofstream(p) << "partial";
    // The cleanup is part of loading. It goes by name and process number: the dead child's file
    // goes, this process's own stays because that save could still be running, and a file with
    // another prefix is not touched.
    Store().Load();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(PlotStoreFiles, AWriterKilledDuringTheSaveLeavesALoadablePlot) {
    constexpr int kObjects = 4000;
    // The delays vary the moment of the kill, so that it can fall into different steps of a save.
    // All rounds share one folder, so later ones start from the plot an earlier one left.
    for (int delayMs : {1, 4, 9, 17, 30}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            Log quiet;
            quiet.SetEcho(false);
            PlotStore store(dir_.Path(), quiet);
            store.Load();
            for (int generation = delayMs * 1000;; ++generation) {
                // _exit skips destructors and the test framework's cleanup, which belong to the
                // parent. It also means a failed save ends the child without a signal, which the
                // parent detects below.
                if (!store.Save(Generation(generation, kObjects))) ::_exit(3);
                // Only the first finished save is reported. After that the pipe is closed and -1
                // marks it as done, while the child goes on saving until it is killed.
                if (ready[1] >= 0) {
                    char c = 1;
                    (void)!::write(ready[1], &c, 1);
                    ::close(ready[1]);
                    ready[1] = -1;
                }
            }
        }
        ::close(ready[1]);
        char c = 0;
        // Blocks until the first save is complete, so there is a plot to find. If the child exits
        // early, the read returns 0 because the parent has closed its own writing end.
        ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the writer finished no save";
        ::close(ready[0]);
        ::usleep(useconds_t(delayMs) * 1000);
        ::kill(child, SIGKILL);
        // The child is waited for before the load, since an ended process keeps its number until
        // then and its temporary could still pass for that of a running save.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        PlotStore store = Store();
        PlotLoadResult loaded = store.Load();
        ASSERT_EQ(loaded.kind, PlotLoadResult::Kind::Objects) << "killed after " << delayMs << " ms";
        // Nothing was set aside, so the kill never left a half-written file under the main name.
        EXPECT_TRUE(loaded.quarantined.empty());
        ASSERT_EQ(loaded.plot.savedObjects.size(), size_t(kObjects));
        const std::string& tag = loaded.plot.savedObjects.front().prefabName;
        // Which generation survives depends on timing, so the first record sets the tag and the
        // others must match it.
        for (const auto& o : loaded.plot.savedObjects)
            ASSERT_EQ(o.prefabName, tag) << "a mix of two saves";
        EXPECT_TRUE(FilesStartingWith(dir_.Path(), ".").empty())
            << "the killed save's temporary file is cleaned up";
        EXPECT_TRUE(FilesStartingWith(dir_.Path(), std::string(PlotStore::kFileName) + ".bak.tmp-").empty());
        EXPECT_TRUE(store.SaveAllowed());
    }
}

} // namespace
} // namespace bramble
