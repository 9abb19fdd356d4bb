#include "engine/core/Log.h"

namespace bramble {

Log::~Log() {
    if (file_) std::fclose(file_);
}

bool Log::OpenFile(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        std::fprintf(stderr, "cannot open log file %s\n", path.c_str());
        return false;
    }
    return true;
}

void Log::Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    const char* mark = level == LogLevel::Error ? "error: " : (level == LogLevel::Warning ? "warning: " : "");
    if (echo_) std::fprintf(stderr, "%s%s%.*s\n", prefix_.c_str(), mark, int(line.size()), line.data());
    if (file_) {
        std::fprintf(file_, "%s%.*s\n", mark, int(line.size()), line.data());
        std::fflush(file_);
    }
    if (lines_.size() >= kKeptLines) lines_.erase(lines_.begin(), lines_.begin() + kKeptLines / 2);
    lines_.emplace_back(line);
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
