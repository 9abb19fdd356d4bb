/*
 * Hands out the link that the game scene published on this device.
 */
#include "flow/GameSceneLink.h"
#include "engine/core/Device.h"

namespace bramble {

GameSceneLink* GameSceneLink::Of(Device& device) {
    return device.GetInstance<GameSceneLink>();
}

} // namespace bramble
