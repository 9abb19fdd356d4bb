#pragma once
#include "engine/net/enet/OnlineServices.h"
#include "engine/net/enet/RelayEndpoint.h"
#include <optional>
#include <string>

namespace bramble {

class Device;

struct OnlineSetup {
    // The relay service to use (--relay HOST:PORT). Empty: hosting runs a relay inside the game on
    // embeddedBind:embeddedPort, and joining looks for one on this machine.
    std::optional<RelayEndpoint> relay;
    std::string embeddedBind = "127.0.0.1"; // 0.0.0.0 lets visitors on the LAN in
    uint16_t embeddedPort = kDefaultRelayPort;
};

// Attaches the online services to a device, its identity kept in the device's data folder, with
// the embedded relay ready for hosting without a relay service. The game initialises and signs in
// when its menu starts.
OnlineServices& InstallOnlineServices(Device& device, const OnlineSetup& setup = {});

} // namespace bramble
