#pragma once

namespace bramble {

class Device;
class OnlineServices;

// Attaches what hosting and joining need to a device: the network module and the relay-backed
// hosting and joining on the device's online services.
class MultiplayerInstaller {
public:
    static void Install(Device& device, OnlineServices& online);
};

} // namespace bramble
