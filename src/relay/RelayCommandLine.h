#pragma once
#include "relay/RedisAddress.h"
#include "relay/RelayServer.h"
#include <optional>
#include <string>

namespace bramble {

struct RelayCommandLine {
    RelayServerOptions server;
    std::optional<RedisAddress> registry; // --registry: share codes with a fleet
    bool help = false;
};

// Nothing (with a reason) on a bad command line.
std::optional<RelayCommandLine> ParseRelayCommandLine(int argc, char** argv, std::string& error);
std::string RelayUsage();

} // namespace bramble
