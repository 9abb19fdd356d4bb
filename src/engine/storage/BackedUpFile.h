#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace bramble {

// A file that keeps its last good version beside it as "<name>.bak".
//
// Replace writes the new text atomically and turns the file it replaced into the backup (kept by
// a hard link, or an atomic copy where links are not possible), so a crash at any point leaves a
// complete file under the main name and the backup. A failed replace leaves both untouched.
class BackedUpFile {
public:
    static constexpr const char* kBackupSuffix = ".bak";
    using WarningSink = std::function<void(const std::string&)>;

    // maxBytes bounds the copy made where the old file cannot be linked.
    BackedUpFile(std::filesystem::path main, size_t maxBytes);

    const std::filesystem::path& Main() const { return main_; }
    const std::filesystem::path& Backup() const { return backup_; }

    // keepOld: the file being replaced is a good version (read as good, or written here) and
    // becomes the backup; otherwise the backup stays as it is. Problems keeping the backup do
    // not stop the write; they go to warn.
    bool Replace(std::string_view text, bool keepOld, std::string* error, const WarningSink& warn);
    // Removes the temporary files that writers of the main file or the backup left when they
    // were killed, where the writing process is gone.
    void RemoveStaleTemporaries() const;

private:
    std::filesystem::path StageBackup(const WarningSink& warn);
    void FinishBackup(const std::filesystem::path& staged, bool saved, const WarningSink& warn);

    std::filesystem::path main_;
    std::filesystem::path backup_;
    size_t maxBytes_;
};

} // namespace bramble
