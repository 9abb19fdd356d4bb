/*
 * Chooses the gameplay camera's collision passes; with no player instance, both run, as on foot.
 */
#include "player/CameraScript.h"
#include "player/PlayerHandler.h"

namespace bramble {

void CameraScript::Collide() {
    CollidePass(drivingcollisionLayers);
    PlayerHandler* player = PlayerHandler::Instance();
    if (!player || !player->IsDriving) CollidePass(collisionLayers);
}

} // namespace bramble
