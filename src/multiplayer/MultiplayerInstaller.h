#pragma once

namespace bramble {

class Device;
class NetModule;
class OnlineServices;

// Attaches what hosting and joining need to a device: the multiplayer component tables on the
// network module and the relay-backed hosting and joining on the device's online services.
class MultiplayerInstaller {
public:
    static void Install(Device& device, OnlineServices& online);
    static void RegisterNetTypes(NetModule& module);
};

} // namespace bramble
