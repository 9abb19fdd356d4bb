/*
 * Adds the online services to a device, and gives them an embedded relay factory when no relay
 * service is configured.
 */
#include "relay/OnlineSetup.h"
#include "engine/core/Device.h"
#include "relay/EmbeddedRelay.h"

namespace bramble {

OnlineServices& InstallOnlineServices(Device& device, const OnlineSetup& setup) {
    // A repeated call returns the module already there and ignores its setup argument.
    if (auto* existing = device.GetModule<OnlineServices>()) return *existing;
    OnlineServicesOptions o;
    o.dataDir = device.Data().Path();
    o.relay = setup.relay;
    OnlineServices& online = device.AddModule<OnlineServices>(device.GetLog(), o);
    if (!setup.relay)
        online.SetLocalRelayFactory(
            MakeEmbeddedRelayFactory(device.GetLog(), setup.embeddedBind, setup.embeddedPort));
    return online;
}

} // namespace bramble
