/*
 * Sets up a device for network games: it adds a NetModule unless one is there, then installs
 * LanMultiplayerServices as the device's MultiplayerServices.
 */
#include "multiplayer/MultiplayerInstaller.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/enet/OnlineServices.h"
#include "multiplayer/LanMultiplayerServices.h"

namespace bramble {

void MultiplayerInstaller::Install(Device& device, OnlineServices& online) {
    if (!device.GetModule<NetModule>()) device.AddModule<NetModule>();
    MultiplayerServices::Install<LanMultiplayerServices>(device, online, device);
}

} // namespace bramble
