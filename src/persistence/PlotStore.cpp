#include "persistence/PlotStore.h"
#include "engine/core/Log.h"
#include "engine/storage/FileIO.h"
#include "persistence/PlotWriter.h"

namespace bramble {

namespace fs = std::filesystem;

PlotStore::PlotStore(fs::path folder, Log& log, std::string fileName)
    : file_(folder / fileName, PlotReader::kMaxFileBytes), log_(log) {}

PlotReadResult PlotStore::ReadChecked(const fs::path& path, PlotReadStatus& status,
                                      std::vector<fs::path>& quarantined, const char* what) {
    PlotReader reader;
    PlotReadResult r = reader.ReadFile(path);
    status = r.status;
    if (IsDamaged(r.status)) {
        fs::path aside = FileIO::Quarantine(path);
        if (aside.empty()) {
            log_.Error(Str("plot load: the ", what, " ", path.string(), " is ", ToString(r.status), " (",
                           r.error, ") and could not be moved aside"));
        } else {
            log_.Error(Str("plot load: the ", what, " ", path.string(), " is ", ToString(r.status), " (",
                           r.error, "); moved aside to ", aside.string()));
            quarantined.push_back(aside);
        }
    } else if (r.status == PlotReadStatus::IoError) {
        log_.Error(Str("plot load: the ", what, " ", path.string(), " cannot be read (", r.error, ")"));
    }
    return r;
}

PlotLoadResult PlotStore::Load() {
    // A save killed mid-write leaves its temporary file; remove those of processes that are gone.
    file_.RemoveStaleTemporaries();
    PlotLoadResult out;
    PlotReadResult main = ReadChecked(file_.Main(), out.mainStatus, out.quarantined, "save file");
    loaded_ = true;
    // A main file moved aside no longer stands in the way; one that could not be read does.
    unreadMain_ = main.status == PlotReadStatus::IoError;
    if (IsReadable(main.status)) {
        out.source = PlotLoadResult::Source::Main;
        out.plot = std::move(main.plot);
        out.kind =
            main.status == PlotReadStatus::Ok ? PlotLoadResult::Kind::Objects : PlotLoadResult::Kind::Empty;
        return out;
    }
    PlotReadResult backup = ReadChecked(file_.Backup(), out.backupStatus, out.quarantined, "backup");
    if (IsReadable(backup.status)) {
        log_.Warning(Str("plot load: using the backup ", file_.Backup().string(), " (",
                         backup.plot.savedObjects.size(), " objects); the save file is ",
                         ToString(main.status)));
        out.source = PlotLoadResult::Source::Backup;
        out.plot = std::move(backup.plot);
        out.kind =
            backup.status == PlotReadStatus::Ok ? PlotLoadResult::Kind::Objects : PlotLoadResult::Kind::Empty;
        return out;
    }
    if (main.status != PlotReadStatus::Missing)
        log_.Error(Str("plot load: no usable save file or backup; the plot starts as new"));
    return out;
}

bool PlotStore::SaveAllowed() const {
    std::error_code ec;
    if (!loaded_) return !fs::exists(file_.Main(), ec) && !ec;
    return !unreadMain_;
}

bool PlotStore::ClearUnreadFile() {
    std::error_code ec;
    if (!loaded_) {
        if (!fs::exists(file_.Main(), ec) && !ec) return true;
        log_.Error(Str("plot save refused: ", file_.Main().string(), " has not been loaded yet"));
        return false;
    }
    if (!unreadMain_) return true;
    if (!fs::exists(file_.Main(), ec) && !ec) {
        unreadMain_ = false;
        return true;
    }
    // The file held a plot this session never saw; keep it under another name before replacing.
    fs::path aside = FileIO::Quarantine(file_.Main());
    if (aside.empty()) {
        log_.Error(Str("plot save refused: ", file_.Main().string(),
                       " could not be read at load and cannot be moved aside"));
        return false;
    }
    log_.Warning(Str("plot save: the unread save file was moved aside to ", aside.string()));
    unreadMain_ = false;
    return true;
}

bool PlotStore::Save(const PlotData& plot) {
    buffer_.clear();
    PlotWriter::Write(plot, buffer_);
    bool ok = SaveText(buffer_);
    // A very large plot should not pin its text between autosaves.
    if (buffer_.capacity() > (size_t(8) << 20)) std::string().swap(buffer_);
    return ok;
}

bool PlotStore::SaveObjects(const std::vector<GameObject*>& topLevel) {
    buffer_.clear();
    // Reserve about what the last save needed, so a large plot is not copied while it grows.
    buffer_.reserve(lastSize_ + lastSize_ / 8);
    PlotWriter::WriteObjects(topLevel, buffer_);
    lastSize_ = buffer_.size();
    bool ok = SaveText(buffer_);
    if (buffer_.capacity() > (size_t(8) << 20)) std::string().swap(buffer_);
    return ok;
}

bool PlotStore::SaveText(std::string_view text) {
    if (!ClearUnreadFile()) return false;
    std::string error;
    // Every main file in the way now was read as a plot or written here: it becomes the backup.
    bool saved = file_.Replace(text, true, &error,
                               [this](const std::string& what) { log_.Warning("plot save: " + what); });
    if (!saved) log_.Error(Str("plot save failed, the previous save is kept: ", error));
    return saved;
}

} // namespace bramble
