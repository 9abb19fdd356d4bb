#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bramble {

// Whole-file reads and writes. Every write replaces the file atomically: the text goes to a
// temporary file in the same folder, is flushed and synced, renamed over the old file, and the
// folder is synced, so a crash at any point leaves either the old or the new file.
namespace FileIO {
// Opens a regular file for reading and returns its descriptor, or -1 with errno set (ENOENT when
// there is no file). Anything else in its place (a FIFO, a device, a folder) is refused before it
// is opened, with errno EINVAL and the reason "not a regular file": a reader never waits on it.
int OpenForReading(const std::filesystem::path& path, std::string* error = nullptr);
// The file's text, or nothing when it does not exist, cannot be read, is not a regular file, or is
// larger than maxBytes.
std::optional<std::string> ReadAll(const std::filesystem::path& path, size_t maxBytes = size_t(1) << 30,
                                   std::string* error = nullptr);
// False (with a reason) when the write failed; the old file is then untouched. The file gets the
// access mode from the start (0600 for secrets), so it is never on disk with wider rights.
bool WriteAtomic(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr,
                 unsigned mode = 0644);
// Moves a file aside as "<name>.bad-<UTC timestamp>" and returns the new path (empty on failure).
std::filesystem::path Quarantine(const std::filesystem::path& path);
} // namespace FileIO

} // namespace bramble
