#include "multiplayer/MultiplayerInstaller.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/enet/OnlineServices.h"
#include "multiplayer/RelayMultiplayerServices.h"

namespace bramble {

void MultiplayerInstaller::Install(Device& device, OnlineServices& online) {
    if (!device.GetModule<NetModule>()) device.AddModule<NetModule>();
    MultiplayerServices::Install<RelayMultiplayerServices>(device, online);
}

} // namespace bramble
