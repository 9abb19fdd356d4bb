/*
 * Reads the menu's tips and invite link from two JSON content files. Each Load method fetches the
 * text through ReadSmallFile and passes it to its Parse method, which can also be called with text
 * directly. Bad input is logged and never thrown: tips fall back to the built-in list, the link to
 * an empty string.
 */
#include "flow/FlowData.h"
#include "engine/core/Log.h"
#include "engine/platform/ContentFolder.h"
#include "engine/platform/PlatformModule.h"
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace bramble {

namespace fs = std::filesystem;

namespace {
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxTipBytes = 400;

std::vector<std::string> BuiltInTips() {
    return {"Sell golden fruit for a key!", "Water is deep: the island keeps you safe on land.",
            "Host a game and share the code with your friends."};
}

bool ReadSmallFile(const fs::path& path, std::string& out) {
    std::error_code ec;
    // The error_code overloads keep a bad path from throwing; a failed file_size returns the
    // largest value, so it is refused as too big. A file of exactly 1048576 bytes still passes.
    if (path.empty() || !fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return bool(in) || in.eof();
}
} // namespace

std::vector<std::string> FlowData::ParseTips(const std::string& json, Log& log) {
    // With exceptions off, malformed text gives a discarded value that is neither object nor
    // array, so it ends at the built-in tips.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    std::vector<std::string> tips;
    // Accepts both a bare list and an object holding one under "tips".
    if (parsed.is_object() && parsed.contains("tips")) parsed = parsed["tips"];
    // Unusable entries are dropped one by one. The limit counts bytes, not characters: 400 is
    // kept, 401 is not.
    if (parsed.is_array())
        for (const auto& t : parsed)
            if (t.is_string() && !t.get<std::string>().empty() && t.get<std::string>().size() <= kMaxTipBytes)
                tips.push_back(t.get<std::string>());
    if (tips.empty()) {
        log.Warning("tips: no usable tips in tips.json; using the built-in ones");
        return BuiltInTips();
    }
    return tips;
}

std::vector<std::string> FlowData::LoadTips(Log& log) {
    std::string text;
    if (!ReadSmallFile(ContentFile("tips.json"), text)) {
        log.Warning("tips: tips.json not found; using the built-in ones");
        return BuiltInTips();
    }
    return ParseTips(text, log);
}

std::string FlowData::ParseInviteLink(const std::string& json, Log& log) {
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("inviteLink") || !parsed["inviteLink"].is_string()) {
        log.Warning("settings: no \"inviteLink\" text in settings.json");
        return {};
    }
    std::string link = parsed["inviteLink"].get<std::string>();
    if (!PlatformModule::IsOpenableUrl(link)) {
        log.Warning("settings: the invite link is not an http or https address; it will not be opened");
        return {};
    }
    return link;
}

std::string FlowData::LoadInviteLink(Log& log) {
    std::string text;
    if (!ReadSmallFile(ContentFile("settings.json"), text)) {
        log.Warning("settings: settings.json not found; the invite button does nothing");
        return {};
    }
    return ParseInviteLink(text, log);
}

} // namespace bramble
