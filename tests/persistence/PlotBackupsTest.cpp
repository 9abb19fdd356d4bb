/*
 * Checks how saves, restores and new plots leave a folder of backups, using real files in a
 * temporary directory. A PlotStore writes the plot and PlotBackups works through that store, so a
 * test saves or restores first and then reads the outcome from a freshly loaded store and from
 * List(). Times are fixed offsets from one day, which makes the rotation by day and by count
 * repeatable. List() is expected newest first: front() is the latest backup, back() the oldest.
 */
#include "persistence/PlotBackups.h"
#include "engine/core/Log.h"
#include "persistence/PlotStore.h"
#include "persistence/PlotWriter.h"
#include "support/TestDevice.h"
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>

namespace bramble {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = PlotBackupEntry::Kind;

// The count comes back as the structures number of a backup, so a test can tell which save it is
// looking at. The name separates plots further.
PlotData Structures(int count, const std::string& name = "Fence") {
    PlotData plot;
    for (int i = 0; i < count; ++i) {
        SavedObjectData& o = plot.savedObjects.emplace_back();
        o.prefabName = name;
        o.position = {float(i), 0, 0};
    }
    return plot;
}

// 2025-03-01 00:00 UTC.
const Clock::TimePoint kDay0 = std::chrono::system_clock::from_time_t(1740787200);

class PlotBackupsFiles : public ::testing::Test {
protected:
    PlotBackupsFiles() { log_.SetEcho(false); }
    // Loaded before it is handed out, so what it knows comes from the files as they are now. Tests
    // call this again after a write to see what reached the disk.
    PlotStore LoadedStore() {
        PlotStore store(dir_.Path(), log_);
        store.Load();
        return store;
    }
    std::set<std::string> Ids(const PlotBackups& backups) {
        std::set<std::string> out;
        for (const auto& e : backups.List()) out.insert(e.id);
        return out;
    }

    test::TempDir dir_;
    Log log_;
};

TEST_F(PlotBackupsFiles, TenAutosavesKeepTheLastFiveAndTheNewestOfEachOfTheLastSevenDays) {
    PlotStore store = LoadedStore();
    PlotBackups backups(dir_.Path(), log_);
    // One save every 20 hours from day 0 10:00: days 0,1,2,2,3,4,5,6,7,7.
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) {
        // The last save, i = 9, falls at hour 190, which is day 7 at 22:00; i = 2 and i = 3 fall
        // at hours 50 and 70, both on day 2.
        Clock::TimePoint when = kDay0 + 10h + std::chrono::hours(20 * i);
        ASSERT_TRUE(backups.SaveWithBackup(store, Structures(i + 1), 100.0 + i, when));
        auto list = backups.List();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front().structures, size_t(i + 1)) << "the newest backup is the save just made";
        ids.push_back(list.front().id);
    }
    // Saves 5..9 are the last five; 1, 3 and 4 are the newest of days 1, 2 and 3. Save 0 is more
    // than seven days old and save 2 is not the newest of its day.
    std::set<std::string> expected;
    for (int i : {1, 3, 4, 5, 6, 7, 8, 9}) expected.insert(ids[size_t(i)]);
    EXPECT_EQ(Ids(backups), expected);

    auto newest = backups.List().front();
    EXPECT_EQ(newest.money, 109.0);
    EXPECT_EQ(newest.kind, Kind::Autosave);
    EXPECT_EQ(newest.time, kDay0 + 10h + 180h);
    EXPECT_TRUE(fs::exists(store.BackupPath())) << "the single .bak is kept as before";
}

TEST_F(PlotBackupsFiles, TheTotalSizeIsBoundedDroppingTheOldestButNeverTheNewest) {
    PlotStore store = LoadedStore();
    size_t oneFile = PlotWriter::Write(Structures(50)).size();
    PlotBackups::Limits limits;
    // Room for three and a half files: three backups fit and a fourth goes over the bound.
    limits.maxTotalBytes = oneFile * 3 + oneFile / 2;
    PlotBackups backups(dir_.Path(), log_, limits);
    // Five saves a minute apart all belong to the last five, so the size bound alone decides which
    // of them go.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(backups.SaveWithBackup(store, Structures(50), i, kDay0 + std::chrono::minutes(i)));
    auto list = backups.List();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].money, 4.0);
    EXPECT_EQ(list[2].money, 2.0);

    // A bound smaller than one file still keeps the newest.
    limits.maxTotalBytes = 10;
    // A second object over the same folder starts with the three files left there, and its first
    // save has to drop all of them.
    PlotBackups tiny(dir_.Path(), log_, limits);
    ASSERT_TRUE(tiny.SaveWithBackup(store, Structures(50), 9, kDay0 + 1h));
    list = tiny.List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].money, 9.0);
}

TEST_F(PlotBackupsFiles, RestoreAndUndoRestoreRoundTripThePlotAndTheMoney) {
    PlotBackups backups(dir_.Path(), log_);
    {
        PlotStore store = LoadedStore();
        ASSERT_TRUE(backups.SaveWithBackup(store, Structures(2, "Yesterday"), 40, kDay0));
        ASSERT_TRUE(backups.SaveWithBackup(store, Structures(7, "Today"), 90, kDay0 + 24h));
    }
    std::string yesterday = backups.List().back().id;

    PlotStore store = LoadedStore();
    // Money goes both ways: 95 is the current amount, stored with the plot being replaced, while
    // the return value is the 40 saved with the chosen backup.
    std::optional<double> money = backups.Restore(store, yesterday, 95, kDay0 + 25h);
    ASSERT_TRUE(money);
    EXPECT_EQ(*money, 40.0);
    EXPECT_EQ(LoadedStore().Load().plot, Structures(2, "Yesterday"));

    // The plot it replaced is now the newest backup, with the money it had.
    auto list = backups.List();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().kind, Kind::Kept);
    EXPECT_EQ(list.front().money, 95.0);
    EXPECT_EQ(list.front().structures, 7u);
    EXPECT_TRUE(Ids(backups).count(yesterday)) << "the restored backup stays in the list";

    // Undo has no call of its own: restoring the Kept entry brings back the replaced plot, and the
    // 40 passed in is now the current money.
    PlotStore again = LoadedStore();
    money = backups.Restore(again, list.front().id, *money, kDay0 + 26h);
    ASSERT_TRUE(money);
    EXPECT_EQ(*money, 95.0);
    EXPECT_EQ(LoadedStore().Load().plot, Structures(7, "Today"));
}

TEST_F(PlotBackupsFiles, ANewPlotOnPurposeKeepsTheOldOneAsABackupAndIsNotReplacedByTheBak) {
    PlotBackups backups(dir_.Path(), log_);
    PlotStore store = LoadedStore();
    ASSERT_TRUE(backups.SaveWithBackup(store, Structures(3), 10, kDay0));
    ASSERT_TRUE(backups.SaveWithBackup(store, Structures(4), 20, kDay0 + 1h));
    ASSERT_TRUE(backups.StartNewPlot(store, 25, kDay0 + 2h));

    PlotLoadResult loaded = LoadedStore().Load();
    // An empty plot file is a valid result here. If the loader took it for damage and fell back to
    // the .bak, the old structures would return.
    EXPECT_EQ(loaded.kind, PlotLoadResult::Kind::Empty);
    EXPECT_EQ(loaded.source, PlotLoadResult::Source::Main);
    auto list = backups.List();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().kind, Kind::Kept);
    EXPECT_EQ(list.front().structures, 4u);
    EXPECT_EQ(list.front().money, 25.0);
}

TEST_F(PlotBackupsFiles, CorruptOrForeignBackupsAreListedAsUnreadableAndNeverRestored) {
    PlotBackups backups(dir_.Path(), log_);
    PlotStore store = LoadedStore();
    ASSERT_TRUE(backups.SaveWithBackup(store, Structures(5), 10, kDay0));
    std::string before = PlotWriter::Write(Structures(5));

    struct Case {
        const char* name;
        std::string text;
    };
    // The names follow the backup pattern, so the files are listed, but they hold cut-off JSON,
    // JSON without the plot's member, and nothing at all.
    const Case cases[] = {
        {"plot-20250301-110000-000-auto-50.json", "{\"savedObjects\": [ {\"prefabName\": "},
        {"plot-20250301-120000-000-auto-60.json", "{\"somethingElse\": 1}"},
        {"plot-20250301-130000-000-kept-70.json", ""},
    };
    for (const Case& c : cases) std::ofstream(backups.Folder() / c.name, std::ios::binary) << c.text;
    std::ofstream(backups.Folder() / "notes.txt") << "not a backup";

    auto list = backups.List();
    ASSERT_EQ(list.size(), 4u) << "files that are not backups are not listed";
    for (const Case& c : cases) {
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.id == c.name; });
        ASSERT_NE(it, list.end()) << c.name;
        EXPECT_FALSE(it->Readable()) << c.name;
        PlotStore current = LoadedStore();
        EXPECT_FALSE(backups.Restore(current, c.name, 1, kDay0 + 2h)) << c.name;
        EXPECT_TRUE(log_.Contains("plot restore refused")) << c.name;
    }
    // Names that would reach outside the folder are not backup names.
    for (const char* id : {"../Bramblecrest_Slot1.json", "plot-20250301-110000-000-auto-50.json/..", "notes.txt"}) {
        PlotStore current = LoadedStore();
        EXPECT_FALSE(backups.Restore(current, id, 1, kDay0 + 2h)) << id;
    }
    PlotLoadResult loaded = LoadedStore().Load();
    EXPECT_EQ(loaded.plot, Structures(5));
    EXPECT_EQ(backups.List().size(), 4u) << "a refused restore sets nothing aside";
}

// A file size limit stands in for a full disk: writes stop with an error part way.
class FullDisk {
public:
    // RLIMIT_FSIZE caps the size of each single file, not the space in total, so small files can
    // still be written while the limit holds.
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Going over the limit raises SIGXFSZ, which by default ends the process. It is ignored
        // before the limit is set, so that the write returns an error instead.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        // Lowering the soft limit and leaving the hard one alone lets the destructor raise it
        // again without privileges.
        small.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // The limit goes back first: with the old handler in place under the small limit, a write
    // could kill the test run.
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool Ok() const { return ok_; }

private:
    struct rlimit old_ {};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

TEST_F(PlotBackupsFiles, AFullDiskNeverCostsABackupForASaveOrRestoreThatFails) {
    PlotBackups backups(dir_.Path(), log_);
    PlotStore store = LoadedStore();
    // A big plot from yesterday, then a day of small autosaves: the rotation is full.
    ASSERT_TRUE(backups.SaveWithBackup(store, Structures(4000, "Big"), 1, kDay0));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(backups.SaveWithBackup(store, Structures(1), 2 + i, kDay0 + 24h + std::chrono::minutes(i)));
    std::set<std::string> before = Ids(backups);
    // The five small saves are the last five, and the big plot survives as the newest of its own
    // day. One more autosave would push out a small one, so pruning ahead of a failed write would
    // show.
    ASSERT_EQ(before.size(), 6u);
    std::string big = backups.List().back().id;
    std::string mainBefore = PlotWriter::Write(Structures(1));

    {
        FullDisk full(16 << 10);
        ASSERT_TRUE(full.Ok());
        // The next autosave does not fit: nothing is pruned for it.
        EXPECT_FALSE(backups.SaveWithBackup(store, Structures(3000), 50, kDay0 + 25h));
        // Restoring the big plot cannot be written either: the current plot was kept aside (a
        // link costs no room), but no backup was removed and the plot file is as it was.
        PlotStore current = LoadedStore();
        EXPECT_FALSE(backups.Restore(current, big, 60, kDay0 + 25h));
    }
    std::set<std::string> after = Ids(backups);
    // Checked as a subset, since the failed restore may have added the plot it set aside.
    for (const std::string& id : before) EXPECT_TRUE(after.count(id)) << id << " was removed";
    EXPECT_EQ(LoadedStore().Load().plot, Structures(1));

    // With room again the restore goes through.
    PlotStore current = LoadedStore();
    EXPECT_TRUE(backups.Restore(current, big, 60, kDay0 + 26h));
    EXPECT_EQ(LoadedStore().Load().plot.savedObjects.size(), 4000u);
}

} // namespace
} // namespace bramble
