/*
 * Cuts each line at '#', splits it at the first '=' and appends name and value as two list
 * entries, stopping at the first line of the wrong form; whether the option exists and its value
 * fits is left to ParseRelayCommandLine.
 */
#include "relay/RelayConfigFile.h"
#include <fstream>
#include <sstream>

namespace bramble {

namespace {
// The \r matters for files with Windows line ends, as the file is opened in binary mode and
// getline leaves it on.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
} // namespace

std::optional<std::vector<std::string>> ReadRelayConfigFile(const std::string& path, std::string& error) {
    constexpr std::streamoff kMaxBytes = 64 * 1024;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot read the config file " + path;
        return std::nullopt;
    }
    // The stream was opened at its end, so its position is the file's size; exactly 65536 bytes
    // still pass.
    if (in.tellg() > kMaxBytes) {
        error = "the config file " + path + " is larger than 64 KiB";
        return std::nullopt;
    }
    in.seekg(0);
    std::vector<std::string> args;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        size_t eq = line.find('=');
        std::string name = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
        bool plain = !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
        // A config entry is refused, so one file cannot pull in another.
        if (!plain || value.empty() || name == "config") {
            std::ostringstream msg;
            msg << path << " line " << number << ": expected \"name = value\" with a setting's name";
            error = msg.str();
            return std::nullopt;
        }
        args.push_back("--" + name);
        args.push_back(value);
    }
    return args;
}

} // namespace bramble
