#pragma once
#include "relay/RelayServer.h"
#include <optional>
#include <string>

namespace bramble {

struct RelayCommandLine {
    RelayServerOptions server;
    bool help = false;
};

// Nothing (with a reason) on a bad command line.
std::optional<RelayCommandLine> ParseRelayCommandLine(int argc, char** argv, std::string& error);
std::string RelayUsage();

} // namespace bramble
