#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bramble {

class Device;
class LocalRelay;
class NetModule;

// Attaches what a network game needs to a device: the network module with the multiplayer
// component tables, the online services and the relay-backed hosting and joining.
class MultiplayerInstaller {
public:
    struct Options {
        std::string relay; // "HOST:PORT"; empty: an embedded relay on the host
        std::function<std::shared_ptr<LocalRelay>(std::string&)> localRelayFactory;
    };
    // False (with the reason in error) when the relay address cannot be read.
    static bool Install(Device& device, const Options& options, std::string& error);
    static void RegisterNetTypes(NetModule& module);
};

} // namespace bramble
