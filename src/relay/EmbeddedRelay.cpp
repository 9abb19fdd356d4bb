/*
 * Starts a relay inside this process, falling back to a free port when the requested one fails,
 * and wraps that in a factory for later use.
 */
#include "relay/EmbeddedRelay.h"
#include "engine/core/Log.h"

namespace bramble {

std::shared_ptr<EmbeddedRelay> EmbeddedRelay::Start(Log& log, RelayServerOptions options,
                                                    std::string& error) {
    auto relay = std::make_shared<EmbeddedRelay>(log, options);
    if (relay->server_.Start(error)) return relay;
    // Port 0 already asks for a free port, so a retry would gain nothing; `error` keeps the
    // reason.
    if (options.port == 0) return nullptr;
    log.Warning(Str("relay: port ", options.port, " is taken (", error, "); using a free port instead"));
    options.port = 0;
    relay = std::make_shared<EmbeddedRelay>(log, options);
    if (relay->server_.Start(error)) return relay;
    return nullptr;
}

std::function<std::shared_ptr<LocalRelay>(std::string&)>
MakeEmbeddedRelayFactory(Log& log, std::string bindAddress, uint16_t port) {
    // The log is captured by reference and must outlive the factory; the address is owned by it.
    return [&log, bindAddress = std::move(bindAddress),
            port](std::string& error) -> std::shared_ptr<LocalRelay> {
        RelayServerOptions o;
        o.bindAddress = bindAddress;
        o.port = port;
        // One host and its visitors, plus room for short-lived join requests.
        o.maxPeers = 32;
        return EmbeddedRelay::Start(log, o, error);
    };
}

} // namespace bramble
