/*
 * Keeps copies of the plot file and brings one back on request. The time, kind and money of a
 * backup live in its file name, which MakeName writes and ParseName reads, so there is no index to
 * keep in step with the folder. Scan lists the folder newest first, Keep chooses what stays and
 * Prune removes the rest. Restore and StartNewPlot follow a fixed order: set the current plot
 * aside, write the new one, then prune, so a failure on the way costs no older backup.
 */
#include "persistence/PlotBackups.h"
#include "engine/core/Log.h"
#include "engine/core/TextCodec.h"
#include "engine/storage/FileIO.h"
#include "persistence/PlotStore.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <regex>
#include <set>
#include <unistd.h>

namespace bramble {

namespace fs = std::filesystem;

namespace {

const char* KindName(PlotBackupEntry::Kind kind) {
    return kind == PlotBackupEntry::Kind::Kept ? "kept" : "auto";
}

// "plot-YYYYMMDD-HHMMSS-NNN-auto-<money>.json": sorting by name sorts by time.
std::string MakeName(Clock::TimePoint time, int sequence, PlotBackupEntry::Kind kind, double money) {
    // The stamp is in UTC, so a change of time zone or daylight saving does not disturb the order
    // of the names.
    std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char seq[8];
    // The modulo keeps the number at three digits, which the pattern in ParseName demands and seq
    // has room for.
    std::snprintf(seq, sizeof seq, "%03d", sequence % 1000);
    return Str("plot-", stamp, "-", seq, "-", KindName(kind), "-", TextCodec::FormatDouble(money), ".json");
}

// Fills out only after every check has passed, so a refused name leaves it unchanged. The path and
// size are left for the caller to set.
bool ParseName(const std::string& name, PlotBackupEntry& out) {
    // The pattern must match the whole name and admits no path separator, which Restore relies on
    // when it appends an id to the folder. Being static, it is compiled once.
    static const std::regex pattern(R"(^plot-(\d{8})-(\d{6})-(\d{3})-(auto|kept)-([-+0-9.eE]{1,32})\.json$)");
    std::smatch m;
    if (!std::regex_match(name, m, pattern)) return false;
    std::tm utc{};
    if (!::strptime((m[1].str() + m[2].str()).c_str(), "%Y%m%d%H%M%S", &utc)) return false;
    double money = 0;
    if (!TextCodec::ParseDouble(m[5].str(), money)) return false;
    out.id = name;
    // timegm reads the fields as UTC, the counterpart of gmtime_r in MakeName; mktime would shift
    // the time by the local offset.
    out.time = std::chrono::system_clock::from_time_t(::timegm(&utc));
    out.kind = m[4].str() == "kept" ? PlotBackupEntry::Kind::Kept : PlotBackupEntry::Kind::Autosave;
    out.money = money;
    return true;
}

// Whole days since the clock's epoch: 49 hours give 49 / 24 = 2.
long long UtcDay(Clock::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::hours>(t.time_since_epoch()).count() / 24;
}

} // namespace

PlotBackups::PlotBackups(fs::path dataFolder, Log& log) : PlotBackups(std::move(dataFolder), log, Limits{}) {}

PlotBackups::PlotBackups(fs::path dataFolder, Log& log, Limits limits)
    : folder_(std::move(dataFolder) / kFolderName), log_(log), limits_(limits) {}

std::vector<PlotBackupEntry> PlotBackups::Scan(bool readPlots) const {
    std::vector<PlotBackupEntry> out;
    std::error_code ec;
    PlotReader reader;
    // With an error code passed in, a folder that does not exist yet gives an empty list instead
    // of an exception.
    for (const auto& file : fs::directory_iterator(folder_, ec)) {
        PlotBackupEntry entry;
        if (!ParseName(file.path().filename().string(), entry)) continue;
        entry.path = file.path();
        std::error_code sizeError;
        entry.bytes = size_t(fs::file_size(file.path(), sizeError));
        // On failure file_size returns the largest possible value, which would swamp the total in
        // Keep.
        if (sizeError) entry.bytes = 0;
        // Parsing every plot is costly, so Prune skips it; the status then stays Missing and the
        // structure count 0.
        if (readPlots) {
            PlotReadResult r = reader.ReadFile(file.path());
            entry.status = r.status;
            entry.structures = r.plot.savedObjects.size();
        }
        out.push_back(std::move(entry));
    }
    // Descending names put the newest first, the order Keep depends on.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
    return out;
}

std::vector<PlotBackupEntry> PlotBackups::List() const {
    return Scan(true);
}

std::vector<std::string> PlotBackups::Keep(const std::vector<PlotBackupEntry>& newestFirst,
                                           Clock::TimePoint now) const {
    std::set<std::string> keep;
    size_t autosaves = 0, kept = 0;
    std::set<long long> days;
    long long today = UtcDay(now);
    // The rules are independent and one is enough to keep a backup. An autosave beyond the
    // autosave limit can still stay as the newest of its day.
    for (const PlotBackupEntry& e : newestFirst) {
        bool keepIt = false;
        if (e.kind == PlotBackupEntry::Kind::Autosave && autosaves < limits_.autosaves) {
            ++autosaves;
            keepIt = true;
        }
        if (e.kind == PlotBackupEntry::Kind::Kept && kept < limits_.kept) {
            ++kept;
            keepIt = true;
        }
        // The newest backup of each of the last days.
        long long day = UtcDay(e.time);
        // With days = 7 and today = 100, days 94 to 100 qualify, today included. The insert
        // succeeds only for the first entry of a day, which is its newest because the input is
        // sorted.
        if (day > today - limits_.days && days.insert(day).second) keepIt = true;
        if (keepIt) keep.insert(e.id);
    }
    // Within the size bound, dropping the oldest first; the newest always stays.
    size_t total = 0;
    for (const PlotBackupEntry& e : newestFirst)
        if (keep.count(e.id)) total += e.bytes;
    // Walks from the oldest entry and stops once the total fits: three kept files of 100 MB under
    // a 256 MB limit lose the oldest and end at 200 MB.
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend() && total > limits_.maxTotalBytes; ++it) {
        // Entries already dropped were not counted in the total, so subtracting them would make it
        // too small.
        if (&*it == &newestFirst.front() || !keep.count(it->id)) continue;
        keep.erase(it->id);
        total -= it->bytes;
    }
    std::vector<std::string> out;
    for (const PlotBackupEntry& e : newestFirst)
        if (keep.count(e.id)) out.push_back(e.id);
    return out;
}

void PlotBackups::Prune(Clock::TimePoint now) {
    std::vector<PlotBackupEntry> all = Scan(false);
    std::vector<std::string> keep = Keep(all, now);
    std::set<std::string> kept(keep.begin(), keep.end());
    for (const PlotBackupEntry& e : all) {
        if (kept.count(e.id)) continue;
        std::error_code ec;
        // remove returns false without an error when the file is already gone; only a real failure
        // is logged, and the loop goes on to the other files.
        if (!fs::remove(e.path, ec) && ec) log_.Warning(Str("plot backups: cannot remove ", e.id, " (", ec.message(), ")"));
    }
}

bool PlotBackups::Add(const fs::path& plotFile, PlotBackupEntry::Kind kind, double money, Clock::TimePoint now) {
    if (!Copy(plotFile, kind, money, now)) return false;
    Prune(now);
    return true;
}

bool PlotBackups::Copy(const fs::path& plotFile, PlotBackupEntry::Kind kind, double money, Clock::TimePoint now) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    fs::path target;
    // Backups with the same second, kind and money differ only by sequence: the first gets 000,
    // the next 001.
    for (int sequence = 0; sequence < 1000; ++sequence) {
        target = folder_ / MakeName(now, sequence, kind, money);
        if (!fs::exists(target, ec)) break;
    }
    // The saved file is never changed in place (every save writes a new one), so a hard link is
    // a complete copy that costs no space; elsewhere an atomic copy.
    if (::link(plotFile.c_str(), target.c_str()) != 0) {
        std::string error = std::strerror(errno);
        std::optional<std::string> text = FileIO::ReadAll(plotFile, PlotReader::kMaxFileBytes, &error);
        if (!text || !FileIO::WriteAtomic(target, *text, &error)) {
            log_.Error(Str("plot backups: cannot keep a copy of ", plotFile.string(), " (", error,
                           "); no older backup is removed"));
            return false;
        }
    }
    return true;
}

bool PlotBackups::SaveWithBackup(PlotStore& store, const PlotData& plot, double money, Clock::TimePoint now) {
    if (!store.Save(plot)) return false;
    // The result is ignored on purpose: the plot itself is saved, so a failed backup, which Copy
    // logs, must not be reported as a failed save.
    Add(store.MainPath(), PlotBackupEntry::Kind::Autosave, money, now);
    return true;
}

bool PlotBackups::SetAsideCurrent(PlotStore& store, double money, Clock::TimePoint now) {
    std::error_code ec;
    // A missing plot counts as success, so a restore or a new plot can still go ahead.
    if (!fs::exists(store.MainPath(), ec)) return true; // nothing to keep
    if (!store.SaveAllowed()) {
        log_.Error("plot backups: the current plot has not been read; it is left as it is");
        return false;
    }
    // Copy rather than Add, because Add would prune before the caller has written the new plot.
    return Copy(store.MainPath(), PlotBackupEntry::Kind::Kept, money, now);
}

std::optional<double> PlotBackups::Restore(PlotStore& store, const std::string& id, double currentMoney,
                                           Clock::TimePoint now) {
    PlotBackupEntry entry;
    // Only a name of the rotation, read from this folder: an id is never a path.
    if (!ParseName(id, entry)) {
        log_.Error(Str("plot restore refused: ", id, " is not a backup name"));
        return std::nullopt;
    }
    std::string error;
    std::optional<std::string> text = FileIO::ReadAll(folder_ / id, PlotReader::kMaxFileBytes, &error);
    if (!text) {
        log_.Error(Str("plot restore refused: the backup ", id, " cannot be read (", error, ")"));
        return std::nullopt;
    }
    PlotReader reader;
    // Parsed only to check that the backup is readable and to count its structures; the store is
    // given the original text.
    PlotReadResult r = reader.Parse(*text);
    if (!IsReadable(r.status)) {
        log_.Error(Str("plot restore refused: the backup ", id, " is ", ToString(r.status), " (", r.error, ")"));
        return std::nullopt;
    }
    if (!SetAsideCurrent(store, currentMoney, now)) {
        log_.Error("plot restore refused: the current plot could not be kept as a backup");
        return std::nullopt;
    }
    // Pruned only now: until the restore is written, the backup it reads stays.
    if (!store.SaveText(*text)) return std::nullopt;
    Prune(now);
    log_.Info(Str("plot restored from ", id, " (", r.plot.savedObjects.size(), " structures)"));
    // The money comes from the backup's name. Only the plot is written here, so applying the money
    // is left to the caller.
    return entry.money;
}

bool PlotBackups::StartNewPlot(PlotStore& store, double currentMoney, Clock::TimePoint now) {
    if (!SetAsideCurrent(store, currentMoney, now)) {
        log_.Error("new plot refused: the current plot could not be kept as a backup");
        return false;
    }
    // An empty plot rather than no file: without a file the ".bak" would be loaded.
    if (!store.Save(PlotData{})) return false;
    Prune(now);
    log_.Info("a new plot was started; the previous one is kept as a backup");
    return true;
}

} // namespace bramble
