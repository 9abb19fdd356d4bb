#include "persistence/PlotStore.h"
#include "engine/core/Log.h"
#include "engine/storage/FileIO.h"
#include "persistence/PlotWriter.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace bramble {

namespace fs = std::filesystem;

PlotStore::PlotStore(fs::path folder, Log& log, std::string fileName)
    : folder_(std::move(folder)), main_(folder_ / fileName), backup_(folder_ / (fileName + kBackupSuffix)),
      log_(log) {}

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
    RemoveStaleTemporaries();
    PlotLoadResult out;
    PlotReadResult main = ReadChecked(main_, out.mainStatus, out.quarantined, "save file");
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
    PlotReadResult backup = ReadChecked(backup_, out.backupStatus, out.quarantined, "backup");
    if (IsReadable(backup.status)) {
        log_.Warning(Str("plot load: using the backup ", backup_.string(), " (",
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
    if (!loaded_) return !fs::exists(main_, ec) && !ec;
    return !unreadMain_;
}

bool PlotStore::ClearUnreadFile() {
    std::error_code ec;
    if (!loaded_) {
        if (!fs::exists(main_, ec) && !ec) return true;
        log_.Error(Str("plot save refused: ", main_.string(), " has not been loaded yet"));
        return false;
    }
    if (!unreadMain_) return true;
    if (!fs::exists(main_, ec) && !ec) {
        unreadMain_ = false;
        return true;
    }
    // The file held a plot this session never saw; keep it under another name before replacing.
    fs::path aside = FileIO::Quarantine(main_);
    if (aside.empty()) {
        log_.Error(Str("plot save refused: ", main_.string(),
                       " could not be read at load and cannot be moved aside"));
        return false;
    }
    log_.Warning(Str("plot save: the unread save file was moved aside to ", aside.string()));
    unreadMain_ = false;
    return true;
}

fs::path PlotStore::StageBackup() {
    // The file about to be replaced is kept under a temporary name first (a hard link costs no
    // copy and leaves the main file in place), and becomes the backup only once the new save is
    // complete, so a failed save never costs the older backup.
    fs::path staged = backup_;
    staged += ".tmp-" + std::to_string(::getpid());
    ::unlink(staged.c_str());
    if (::link(main_.c_str(), staged.c_str()) == 0) return staged;
    if (errno == ENOENT) return {}; // nothing to keep yet
    std::string error;
    std::optional<std::string> old = FileIO::ReadAll(main_, PlotReader::kMaxFileBytes, &error);
    if (old && FileIO::WriteAtomic(staged, *old, &error)) return staged;
    log_.Warning(Str("plot save: cannot keep the backup (", error, ")"));
    return {};
}

void PlotStore::FinishBackup(const fs::path& staged, bool saved) {
    if (staged.empty()) return;
    if (saved && ::rename(staged.c_str(), backup_.c_str()) == 0) return;
    if (saved) log_.Warning(Str("plot save: cannot replace the backup (", std::strerror(errno), ")"));
    ::unlink(staged.c_str());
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
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // Without a backup the save still goes ahead: the atomic replace alone keeps a whole file.
    fs::path staged = StageBackup();
    std::string error;
    bool saved = FileIO::WriteAtomic(main_, text, &error);
    FinishBackup(staged, saved);
    if (!saved) log_.Error(Str("plot save failed, the previous save is kept: ", error));
    return saved;
}

void PlotStore::RemoveStaleTemporaries() {
    // A save killed mid-write leaves its temporary file; remove those of processes that are gone.
    std::error_code ec;
    std::vector<std::string> prefixes;
    for (const fs::path* file : {&main_, &backup_}) {
        std::string name = file->filename().string();
        prefixes.push_back(std::string(".").append(name).append(".tmp-"));
        prefixes.push_back(name.append(".tmp-"));
    }
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        std::string name = entry.path().filename().string();
        for (const auto& prefix : prefixes) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            std::string pidText = name.substr(prefix.size());
            pidText = pidText.substr(0, pidText.find_first_not_of("0123456789"));
            if (pidText.empty() || pidText.size() > 9) continue;
            pid_t pid = pid_t(std::stol(pidText));
            if (pid == ::getpid() || (::kill(pid, 0) == 0 || errno == EPERM)) continue;
            fs::remove(entry.path(), ec);
        }
    }
}

} // namespace bramble
