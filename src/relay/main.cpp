/*
 * Runs the relay as a process: parses the command line, starts a RelayServer and steps it until
 * SIGTERM or SIGINT sets g_stop. It exits with 2 on bad arguments, 1 on a failed start and 0 after
 * help or a requested stop.
 */
#include "engine/core/Log.h"
#include "relay/RelayCommandLine.h"
#include "relay/RedisRegistry.h"
#include "relay/RelayServer.h"
#include <csignal>
#include <cstdio>

namespace {

// Set from the signal handler; the only thing a handler may safely touch.
volatile std::sig_atomic_t g_stop = 0;
void OnStop(int) {
    g_stop = 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = bramble::ParseRelayCommandLine(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "bramblecrest-relay: %s\n%s", error.c_str(), bramble::RelayUsage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(bramble::RelayUsage().c_str(), stdout);
        return 0;
    }
    std::signal(SIGTERM, OnStop);
    std::signal(SIGINT, OnStop);
    // Writing to a closed connection then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    bramble::Log log;
    log.SetPrefix("[relay] ");
    const bool announce = options->server.port == 0;
    if (options->registry)
        options->server.registry = std::make_shared<bramble::RedisRegistry>(log, *options->registry);
    bramble::RelayServer server(log, options->server);
    if (!server.Start(error)) {
        log.Error("relay: " + error);
        return 1;
    }
    if (announce) {
        std::printf("RELAY LISTENING ON PORT %u\n", unsigned(server.Port()));
        // Piped stdout is buffered, so a waiting parent process might not see the port without
        // this.
        std::fflush(stdout);
    }
    while (!g_stop)
        server.Step(100);
    log.Info("relay: stopping");
    server.Stop();
    return 0;
}
