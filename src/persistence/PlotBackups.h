#pragma once
#include "engine/core/Clock.h"
#include "persistence/PlotData.h"
#include "persistence/PlotReader.h"
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

class Log;
class PlotStore;

// One file of the rotating backups, as the PLOTS page lists it.
struct PlotBackupEntry {
    enum class Kind {
        Autosave, // made after a save of the plot
        Kept,     // the plot as it was before a restore or a new plot
    };
    std::string id; // the file name, which also carries when, what kind and the money
    std::filesystem::path path;
    Clock::TimePoint time;
    Kind kind = Kind::Autosave;
    double money = 0;
    size_t structures = 0; // top-level records of the plot
    size_t bytes = 0;
    PlotReadStatus status = PlotReadStatus::Missing;
    bool Readable() const { return IsReadable(status); }
};

// Rotating copies of the plot file in "<data>/plot-backups": the last few autosaves, the newest of
// each of the last days, and the plots set aside by a restore or a new plot, bounded in total
// size. The single ".bak" beside the save file stays the first fall-back for a damaged file; these
// are what a player goes back to on purpose.
//
// Nothing is deleted to make room: a backup is added only after the save it copies succeeded, and
// older ones are pruned only once the new one is complete. A restore reads the backup before it
// touches anything, sets the current plot aside first and refuses when that fails.
class PlotBackups {
public:
    static constexpr const char* kFolderName = "plot-backups";
    struct Limits {
        size_t autosaves = 5;
        int days = 7;
        size_t kept = 5;
        size_t maxTotalBytes = size_t(256) << 20;
    };

    PlotBackups(std::filesystem::path dataFolder, Log& log);
    PlotBackups(std::filesystem::path dataFolder, Log& log, Limits limits);

    const std::filesystem::path& Folder() const { return folder_; }

    // Copies the saved plot file (a hard link where possible) as a new backup, then prunes. False
    // when the copy could not be made; nothing is pruned then.
    bool Add(const std::filesystem::path& plotFile, PlotBackupEntry::Kind kind, double money, Clock::TimePoint now);

    // Saves the plot through the store and, once that succeeded, adds it as an autosave backup.
    bool SaveWithBackup(PlotStore& store, const PlotData& plot, double money, Clock::TimePoint now);

    // Newest first. Each file is read to count its structures; one that does not read as a plot
    // is listed with its status and never restored.
    std::vector<PlotBackupEntry> List() const;

    // Replaces the plot with the backup named id: the current plot (with the current money) is
    // set aside as a kept backup first. Returns the backup's money, or nothing when the backup is
    // unknown or unreadable, the current plot could not be kept, or the write failed; the plot
    // file is then as it was.
    std::optional<double> Restore(PlotStore& store, const std::string& id, double currentMoney, Clock::TimePoint now);
    // Starts an empty plot; the current one is set aside as a kept backup first (refused when it
    // cannot be). Returns whether the new plot was written.
    bool StartNewPlot(PlotStore& store, double currentMoney, Clock::TimePoint now);

    // The files the rotation keeps out of the given ones (newest first), by id.
    std::vector<std::string> Keep(const std::vector<PlotBackupEntry>& newestFirst, Clock::TimePoint now) const;

private:
    std::vector<PlotBackupEntry> Scan(bool readPlots) const;
    bool Copy(const std::filesystem::path& plotFile, PlotBackupEntry::Kind kind, double money, Clock::TimePoint now);
    bool SetAsideCurrent(PlotStore& store, double money, Clock::TimePoint now);
    void Prune(Clock::TimePoint now);

    std::filesystem::path folder_;
    Log& log_;
    Limits limits_;
};

} // namespace bramble
