/*
 * Supplies the project id and odds that the event draws depend on, from JSON text or a
 * comma-separated list. Load reads a file and hands its text to Parse, which starts from the
 * defaults and replaces each value only if it is valid. ParseOdds applies the same limits on
 * number and size of odds but reports failure to its caller instead of logging.
 */
#include "events/EventSettings.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <cstdlib>

namespace bramble {
namespace {
constexpr size_t kMaxOdds = 16;
constexpr size_t kMaxProjectIdBytes = 128;

// The odds need not add up to 1; the upper bound keeps the later conversion to float finite.
bool ValidOdd(double v) {
    return std::isfinite(v) && v >= 0.0 && v <= 1.0e6;
}
} // namespace

bool EventSettings::ValidProjectId(const std::string& id) {
    return !id.empty() && id.size() <= kMaxProjectIdBytes;
}

EventSettings EventSettings::Parse(const std::string& json, Log& log) {
    EventSettings s;
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so takes the same branch as a wrong top-level type.
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_object()) {
        log.Warning("settings: settings.json is not a JSON object; the events use their defaults");
        return s;
    }
    if (const auto it = parsed.find("cloudProjectId"); it != parsed.end()) {
        if (it->is_string() && ValidProjectId(it->get<std::string>()))
            s.cloudProjectId = it->get<std::string>();
        else
            log.Warning("settings: \"cloudProjectId\" must be a text of 1 to 128 bytes; using the default");
    }
    if (const auto it = parsed.find("eventOdds"); it != parsed.end()) {
        // Collected apart so that one bad entry rejects the whole list: [0.5, -1] keeps all the
        // defaults. An empty array is valid and leaves every slot without an event.
        std::vector<float> odds;
        bool ok = it->is_array() && it->size() <= kMaxOdds;
        for (size_t i = 0; ok && i < it->size(); ++i) {
            ok = (*it)[i].is_number() && ValidOdd((*it)[i].get<double>());
            if (ok) odds.push_back(static_cast<float>((*it)[i].get<double>()));
        }
        if (ok)
            s.eventOdds = std::move(odds);
        else
            log.Warning("settings: \"eventOdds\" must be up to 16 numbers of 0 or more; using the default");
    }
    return s;
}

EventSettings EventSettings::Load(const std::filesystem::path& file, Log& log) {
    std::error_code ec;
    // The settings are a few lines; anything large or not a plain file is not them.
    std::ifstream in;
    // The error_code overloads do not throw, and a failed file_size returns the largest value,
    // which also exceeds the 1 MiB limit.
    if (!file.empty() && std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) <= (1u << 20))
        in.open(file, std::ios::binary);
    if (!in) {
        log.Warning("settings: settings.json not found; the events use their defaults");
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), log);
}

bool EventSettings::ParseOdds(const std::string& text, std::vector<float>& out) {
    std::vector<float> odds;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma the item runs to the end, and start then becomes size + 1 and
        // ends the loop. A trailing comma leaves start at size, so "0.5," yields an empty item and
        // fails.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        if (item.empty()) return false;
        char* end = nullptr;
        const double v = std::strtod(item.c_str(), &end);
        // strtod stops at the first character it cannot use, so "0.2x" is caught by end falling
        // short of the item's end.
        if (end != item.c_str() + item.size() || !ValidOdd(v) || odds.size() == kMaxOdds) return false;
        odds.push_back(static_cast<float>(v));
        start = comma + 1;
    }
    out = std::move(odds);
    return true;
}

} // namespace bramble
