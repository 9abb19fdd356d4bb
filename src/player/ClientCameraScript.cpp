/*
 * Picks one collision mask from the associated player's driving flag; without such a player the
 * walking mask applies.
 */
#include "player/ClientCameraScript.h"
#include "player/ClientPlayerScript.h"

namespace bramble {

void ClientCameraScript::Collide() {
    bool driving = associatedPlayer && associatedPlayer->IsDriving;
    CollidePass(driving ? drivingcollisionLayers : collisionLayers);
}

} // namespace bramble
