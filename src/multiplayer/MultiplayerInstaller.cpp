#include "multiplayer/MultiplayerInstaller.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/enet/OnlineServices.h"
#include "flow/ServerHandler.h"
#include "multiplayer/ChatManager.h"
#include "multiplayer/ChatNetworkManager.h"
#include "multiplayer/PlayerSpawner.h"
#include "multiplayer/LanMultiplayerServices.h"
#include "multiplayer/RoleVisualScript.h"

namespace bramble {

void MultiplayerInstaller::RegisterNetTypes(NetModule& module) {
    module.RegisterType<ChatManager>();
    module.RegisterType<ChatNetworkManager>();
    module.RegisterType<RoleVisualScript>();
    module.RegisterType<PlayerSpawner>();
    module.RegisterType<ServerHandler>();
}

void MultiplayerInstaller::Install(Device& device, OnlineServices& online) {
    NetModule* net = device.GetModule<NetModule>();
    if (!net) net = &device.AddModule<NetModule>();
    RegisterNetTypes(*net);
    MultiplayerServices::Install<LanMultiplayerServices>(device, online, device);
}

} // namespace bramble
