/*
 * Stores and finds a device's MultiplayerServices under the base type, so callers need not know
 * which implementation Install added.
 */
#include "multiplayer/MultiplayerServices.h"
#include "engine/core/Device.h"

namespace bramble {

MultiplayerServices* MultiplayerServices::Of(Device& device) {
    return device.GetInstance<MultiplayerServices>();
}

void MultiplayerServices::Publish(Device& device, MultiplayerServices* services) {
    device.SetInstance<MultiplayerServices>(services);
}

} // namespace bramble
