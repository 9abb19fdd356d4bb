#include "engine/storage/BackedUpFile.h"
#include "engine/storage/FileIO.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace bramble {

namespace fs = std::filesystem;

BackedUpFile::BackedUpFile(fs::path main, size_t maxBytes)
    : main_(std::move(main)), backup_(main_.string() + kBackupSuffix), maxBytes_(maxBytes) {}

fs::path BackedUpFile::StageBackup(const WarningSink& warn) {
    // The file about to be replaced is kept under a temporary name first (a hard link costs no
    // copy and leaves the main file in place), and becomes the backup only once the new file is
    // complete, so a failed write never costs the older backup.
    fs::path staged = backup_;
    staged += ".tmp-" + std::to_string(::getpid());
    ::unlink(staged.c_str());
    if (::link(main_.c_str(), staged.c_str()) == 0) return staged;
    if (errno == ENOENT) return {}; // nothing to keep yet
    std::string error;
    std::optional<std::string> old = FileIO::ReadAll(main_, maxBytes_, &error);
    if (old && FileIO::WriteAtomic(staged, *old, &error)) return staged;
    if (warn) warn("cannot keep the backup (" + error + ")");
    return {};
}

void BackedUpFile::FinishBackup(const fs::path& staged, bool saved, const WarningSink& warn) {
    if (staged.empty()) return;
    if (saved && ::rename(staged.c_str(), backup_.c_str()) == 0) return;
    if (saved && warn) warn(std::string("cannot replace the backup (") + std::strerror(errno) + ")");
    ::unlink(staged.c_str());
}

bool BackedUpFile::Replace(std::string_view text, bool keepOld, std::string* error, const WarningSink& warn) {
    std::error_code ec;
    fs::path folder = main_.parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    // Without a backup the write still goes ahead: the atomic replace alone keeps a whole file.
    fs::path staged = keepOld ? StageBackup(warn) : fs::path();
    bool saved = FileIO::WriteAtomic(main_, text, error);
    FinishBackup(staged, saved, warn);
    return saved;
}

void BackedUpFile::RemoveStaleTemporaries() const {
    std::error_code ec;
    std::vector<std::string> prefixes;
    for (const fs::path* file : {&main_, &backup_}) {
        std::string name = file->filename().string();
        prefixes.push_back(std::string(".").append(name).append(".tmp-"));
        prefixes.push_back(name.append(".tmp-"));
    }
    fs::path folder = main_.parent_path();
    for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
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
