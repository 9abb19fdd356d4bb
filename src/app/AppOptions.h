#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

// The command line of the game executable.
struct AppOptions {
    bool headless = false;
    std::optional<int64_t> frames; // run this many frames, then end as closing the window does
    std::string dataDir;
    std::string dumpState;
    std::string logFile;
    std::string scene; // first scene; empty for the default
    uint64_t seed = 0;
    bool help = false;
    int windowWidth = 1280, windowHeight = 720; // window size in screen points
    // Options later subsystems add are kept as name/value pairs in order.
    std::vector<std::pair<std::string, std::string>> extra;

    const std::string* Extra(const std::string& name) const;
    bool HasFlag(const std::string& name) const { return Extra(name) != nullptr; }
};

// Parses argv; on a bad command line returns nothing and fills error.
std::optional<AppOptions> ParseAppOptions(int argc, char** argv, std::string& error);
std::string AppUsage();

} // namespace bramble
