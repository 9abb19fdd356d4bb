#pragma once
#include <optional>
#include <string>
#include <vector>

namespace bramble {

// The relay's config file (/etc/bramblecrest/relay.conf when installed): one "name = value" per
// line, '#' starts a comment. Every name is a command-line option without its dashes ("port = 47810"
// is "--port 47810"), so the file and the command line can never disagree on what a setting means.
// Returns the settings as command-line arguments; nothing (with the file and line named in error)
// when the file cannot be read, is larger than 64 KiB or holds a line that is not a setting.
std::optional<std::vector<std::string>> ReadRelayConfigFile(const std::string& path, std::string& error);

} // namespace bramble
