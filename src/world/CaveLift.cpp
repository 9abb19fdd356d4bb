#include "world/CaveLift.h"
#include "engine/core/Device.h"
#include "engine/physics/Collider.h"
#include "player/PlayerHandler.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

void CaveLift::OnTriggerEnter(Collider& other) {
    // Each device moves only its own player; the others follow through its network transform.
    if (!Destination || !ProximityPrompt::IsLocalBody(other)) return;
    PlayerHandler* player = PlayerHandler::Instance();
    if (!player || player->IsDriving) return;
    player->transform().SetPositionAndRotation(Destination->transform().Position(),
                                               Destination->transform().Rotation());
}

} // namespace bramble
