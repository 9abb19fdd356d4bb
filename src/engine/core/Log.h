#pragma once
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

enum class LogLevel { Info, Warning, Error };

// Concatenates its arguments as text: Str("client ", id, " left").
template <class... A> std::string Str(const A&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

// The engine log of one device: plain lines to stderr and to a log file. The last lines are kept
// in memory so tests can ask what was said. Writing is safe from a worker thread (a plot read in
// the background logs what it finds).
class Log {
public:
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Info(std::string_view line) { Write(LogLevel::Info, line); }
    void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    void Error(std::string_view line) { Write(LogLevel::Error, line); }
    void Write(LogLevel level, std::string_view line);

    // Adds a log file (appended to); every line goes to each file opened. A path already open is
    // kept once. False and a line on stderr when it cannot be opened.
    bool OpenFile(const std::string& path);
    void SetEcho(bool toStderr) { echo_ = toStderr; }
    // Shown before every line, so that several devices in one process can be told apart.
    void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }

    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void ClearLines() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

    using Sink = std::function<void(LogLevel, std::string_view)>;
    void AddSink(Sink sink) { sinks_.push_back(std::move(sink)); }

private:
    static constexpr size_t kKeptLines = 20000;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<Sink> sinks_;
    std::string prefix_;
    struct OpenLog {
        std::string path;
        std::FILE* file;
    };
    std::vector<OpenLog> files_;
    bool echo_ = true;
};

} // namespace bramble
