/*
 * Turns the settings text into three strings, falling back to empty ones with a warning instead of
 * failing.
 */
#include "ads/AdSettings.h"
#include "engine/core/Log.h"
#include "engine/platform/ContentFolder.h"
#include "engine/storage/FileIO.h"
#include <nlohmann/json.hpp>

namespace bramble {

AdSettings AdSettings::Parse(const std::string& json, Log& log) {
    AdSettings out;
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // takes the warning path below.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_object()) {
        log.Warning("settings: settings.json is not a JSON object; no ad settings");
        return out;
    }
    // Each key is judged alone, so one bad entry does not cost the others. A text of 256 bytes is
    // kept, one of 257 is not.
    auto read = [&](const char* key, std::string& into) {
        auto it = parsed.find(key);
        if (it == parsed.end() || !it->is_string() || it->get<std::string>().size() > 256)
            log.Warning(std::string("settings: no usable \"") + key + "\" text in settings.json");
        else
            into = it->get<std::string>();
    };
    read("adUnitId", out.adUnitId);
    read("consentTestDeviceId", out.consentTestDeviceId);
    read("adServerAddress", out.adServerAddress);
    return out;
}

AdSettings AdSettings::Load(Log& log) {
    std::optional<std::string> text = FileIO::ReadAll(ContentFile("settings.json"), size_t(1) << 20);
    if (!text) {
        log.Warning("settings: settings.json not found; no ad settings");
        return {};
    }
    return Parse(*text, log);
}

} // namespace bramble
