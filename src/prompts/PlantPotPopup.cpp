/*
 * Handles a click on a pot's panel: plants the seed over the network or locally if the checks
 * pass, then destroys the panel either way.
 */
#include "prompts/PlantPotPopup.h"
#include "engine/core/Device.h"
#include "farming/ItemsHandler.h"
#include "farming/PlantPotTarget.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "prompts/PlantPotProximityDetector.h"
#include "prompts/PromptTargets.h"
#include "session/Session.h"

namespace bramble {

void PlantPotPopup::ClickPopup() {
    auto* pot = TargetOf<PlantPotTarget>(associatedpot);
    PlayerHandler* player = PlayerHandler::Instance();
    PlayerHand* hand = player ? player->Hand() : nullptr;
    // Stage 0 means nothing grows yet. Accept comes last, so the plant ID is judged only once pot,
    // hand and packet fit.
    if (pot && hand && pot->GrowingStageNow() == 0 && hand->EquippedItem == ItemsHandler::kSeedPacket &&
        ItemsHandler::Accept(device(), plantID, "a pot prompt")) {
        if (player->soundhandler) player->soundhandler->InterractSfx();
        if (Session::Of(device()).IsMultiplayer()) {
            // The host takes the packet out of the hand once it planted it; a refused packet stays.
            pot->PlantSeedNetworked(plantID);
        } else {
            pot->PlantSeedSinglePlayer(plantID);
            // Without a host to take the packet, it is removed here.
            hand->DeleteItem();
        }
        if (plantprox) plantprox->UpdateUIText();
    }
    device().Destroy(&gameObject());
}

} // namespace bramble
