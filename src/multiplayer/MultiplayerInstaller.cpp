#include "multiplayer/MultiplayerInstaller.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/enet/OnlineServices.h"
#include "flow/ServerHandler.h"
#include "multiplayer/ChatManager.h"
#include "multiplayer/ChatNetworkManager.h"
#include "multiplayer/PlayerSpawner.h"
#include "multiplayer/RelayMultiplayerServices.h"
#include "multiplayer/RoleVisualScript.h"

namespace bramble {

void MultiplayerInstaller::RegisterNetTypes(NetModule& module) {
    module.RegisterType<ChatManager>();
    module.RegisterType<ChatNetworkManager>();
    module.RegisterType<RoleVisualScript>();
    module.RegisterType<PlayerSpawner>();
    module.RegisterType<ServerHandler>();
}

bool MultiplayerInstaller::Install(Device& device, const Options& options, std::string& error) {
    OnlineServicesOptions online;
    online.dataDir = device.Data().Path();
    if (!options.relay.empty()) {
        online.relay = RelayEndpoint::Parse(options.relay);
        if (!online.relay) {
            error = "--relay needs HOST:PORT with a port from 1 to 65535, got " + options.relay;
            return false;
        }
    }
    NetModule* net = device.GetModule<NetModule>();
    if (!net) net = &device.AddModule<NetModule>();
    RegisterNetTypes(*net);
    auto& services = device.AddModule<OnlineServices>(device.GetLog(), online);
    if (options.localRelayFactory) services.SetLocalRelayFactory(options.localRelayFactory);
    MultiplayerServices::Install<RelayMultiplayerServices>(device, services);
    return true;
}

} // namespace bramble
