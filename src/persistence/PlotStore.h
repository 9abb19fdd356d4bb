#pragma once
#include "engine/storage/BackedUpFile.h"
#include "persistence/PlotData.h"
#include "persistence/PlotReader.h"
#include <filesystem>
#include <string>
#include <vector>

namespace bramble {

class GameObject;
class Log;

// What the load found, after damaged files were moved aside and the backup tried.
struct PlotLoadResult {
    enum class Kind {
        New,     // nothing to rebuild from: a first start (or every copy was unusable)
        Empty,   // a plot that was built but holds nothing
        Objects, // records to rebuild
    };
    enum class Source { None, Main, Backup };

    Kind kind = Kind::New;
    Source source = Source::None;
    PlotData plot;
    PlotReadStatus mainStatus = PlotReadStatus::Missing;
    PlotReadStatus backupStatus = PlotReadStatus::Missing;
    std::vector<std::filesystem::path> quarantined; // files moved aside by this load
    // True when a save file existed but none could be used, so the plot starts over although the
    // player is not new (the caller may skip the tutorial).
    bool LostPlot() const { return kind == Kind::New && !quarantined.empty(); }
};

// The plot save file and its one backup in the data folder.
//
// Saving replaces the file atomically and turns the file it replaced into the backup (see
// BackedUpFile). A save that fails leaves both untouched and returns false; nothing sticks, the
// next save starts again.
//
// Loading uses the main file, else the backup. A main file that is not a plot (not JSON, no
// savedObjects list, too large or too deep) is moved aside under a timestamped name first; a
// damaged backup likewise. A missing main file with a usable backup means a save was
// interrupted or the main file was moved aside earlier: the backup is loaded.
//
// The store never replaces a plot file it has not read: before the first Load, Save refuses while
// a main file exists; after a Load that could not read the main file for an I/O reason (not
// "missing"), Save first moves that file aside and refuses while it cannot.
class PlotStore {
public:
    static constexpr const char* kFileName = "Bramblecrest_Slot1.json";
    static constexpr const char* kBackupSuffix = BackedUpFile::kBackupSuffix;

    PlotStore(std::filesystem::path folder, Log& log, std::string fileName = kFileName);

    PlotLoadResult Load();
    bool Save(const PlotData& plot);
    // Saves live top-level objects, written straight from the scene (see PlotWriter).
    bool SaveObjects(const std::vector<GameObject*>& topLevel);
    // Saves text already produced by PlotWriter (lets a caller time or reuse the buffer).
    bool SaveText(std::string_view text);

    // Whether Save would replace the main file now (no unread plot in the way).
    bool SaveAllowed() const;
    bool Loaded() const { return loaded_; }

    const std::filesystem::path& MainPath() const { return file_.Main(); }
    const std::filesystem::path& BackupPath() const { return file_.Backup(); }

private:
    PlotReadResult ReadChecked(const std::filesystem::path& path, PlotReadStatus& status,
                               std::vector<std::filesystem::path>& quarantined, const char* what);
    bool ClearUnreadFile();

    BackedUpFile file_;
    Log& log_;
    bool loaded_ = false;
    bool unreadMain_ = false; // the last load could not read the main file, which still exists
    std::string buffer_;
    size_t lastSize_ = 0;
};

} // namespace bramble
