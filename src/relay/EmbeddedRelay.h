#pragma once
#include "engine/net/enet/LocalRelay.h"
#include "engine/net/enet/RelayEndpoint.h"
#include "relay/RelayServer.h"
#include <functional>
#include <memory>
#include <string>

namespace bramble {

class Log;

// The relay server inside a hosting game, stepped from the game's main thread through the online
// services (no thread of its own).
class EmbeddedRelay : public LocalRelay {
public:
    // Listens on options.port; when that port is taken, on any free port (logged, so a LAN visitor
    // can be pointed at it).
    static std::shared_ptr<EmbeddedRelay> Start(Log& log, RelayServerOptions options, std::string& error);

    EmbeddedRelay(Log& log, RelayServerOptions options) : server_(log, std::move(options)) {}
    uint16_t Port() const override { return server_.Port(); }
    void Step() override { server_.Step(0); }
    RelayServer& Server() { return server_; }

private:
    RelayServer server_;
};

// What OnlineServices::SetLocalRelayFactory takes: a relay on bindAddress:port (the default port
// unless told otherwise), started the first time the game hosts.
std::function<std::shared_ptr<LocalRelay>(std::string&)>
MakeEmbeddedRelayFactory(Log& log, std::string bindAddress = "127.0.0.1", uint16_t port = kDefaultRelayPort);

} // namespace bramble
