/*
 * Passes each line to stderr if echo is on, then to the open files, the kept lines and the sinks,
 * all under one mutex.
 */
#include "engine/core/Log.h"
#include <filesystem>
#include <system_error>

namespace bramble {

namespace {
// weakly_canonical accepts a file that does not exist yet; if it fails, the path as given is the
// key.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}
} // namespace

Log::~Log() {
    for (auto& f : files_)
        std::fclose(f.file);
}

bool Log::OpenFile(const std::string& path) {
    std::string key = Canonical(path);
    for (const auto& f : files_)
        if (f.path == key) return true; // the same file twice would get every line twice
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        std::fprintf(stderr, "cannot open log file %s\n", path.c_str());
        return false;
    }
    files_.push_back({key, file});
    return true;
}

void Log::Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    const char* mark = level == LogLevel::Error ? "error: " : (level == LogLevel::Warning ? "warning: " : "");
    // The view need not end in a null character, so its length is passed along.
    if (echo_) std::fprintf(stderr, "%s%s%.*s\n", prefix_.c_str(), mark, int(line.size()), line.data());
    for (auto& f : files_) {
        std::fprintf(f.file, "%s%.*s\n", mark, int(line.size()), line.data());
        std::fflush(f.file);
    }
    // At 20000 lines the oldest 10000 go together, so the costly shift is rare and Count no longer
    // sees them.
    if (lines_.size() >= kKeptLines) lines_.erase(lines_.begin(), lines_.begin() + kKeptLines / 2);
    lines_.emplace_back(line);
    // The mutex is still held: a sink must not call Write, Count or Contains on this log.
    for (auto& sink : sinks_)
        sink(level, line);
}

bool Log::Contains(std::string_view text) const {
    return Count(text) > 0;
}

size_t Log::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

} // namespace bramble
