#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace bramble {

class Log;

// The designer-editable files of the menu: content/tips.json (a list of tip texts) and
// content/settings.json ("inviteLink").
class FlowData {
public:
    // The tips, or a built-in set (logged) when the file is missing or not a list of texts.
    static std::vector<std::string> LoadTips(Log& log);
    static std::vector<std::string> ParseTips(const std::string& json, Log& log);
    // The chat-server invite link, empty (logged) when unset or not an http/https address.
    static std::string LoadInviteLink(Log& log);
    static std::string ParseInviteLink(const std::string& json, Log& log);
};

} // namespace bramble
