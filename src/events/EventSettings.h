#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace bramble {

class Log;

// The build settings every device must share for the event draws to agree.
struct EventSettings {
    std::string cloudProjectId = "bramblecrest-7c1e2a94";
    std::vector<float> eventOdds{0.22f, 0.12f, 0.1f, 0.36f, 0.2f};

    // Reads "cloudProjectId" and "eventOdds" from the settings file's text; a missing or bad
    // value keeps its default and is logged.
    static EventSettings Parse(const std::string& json, Log& log);
    // Reads the settings file; a missing file keeps the defaults and is logged.
    static EventSettings Load(const std::filesystem::path& file, Log& log);
    // "a,b,c" as odds; false on anything that is not a short list of finite numbers >= 0.
    static bool ParseOdds(const std::string& text, std::vector<float>& out);
    static bool ValidProjectId(const std::string& id);
};

} // namespace bramble
