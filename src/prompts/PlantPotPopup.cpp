#include "prompts/PlantPotPopup.h"
#include "engine/core/Device.h"
#include "farming/ItemsHandler.h"
#include "player/FetchCorrectPlayer.h"
#include "player/PlayerHandler.h"
#include "prompts/PlantPotProximityDetector.h"
#include "prompts/PromptTargets.h"

namespace bramble {

void PlantPotPopup::ClickPopup() {
    auto* pot = TargetOf<PlantPotTarget>(associatedpot);
    PlayerHandler* player = PlayerHandler::Instance();
    if (pot && player && pot->GrowingStageNow() == 0 && player->EquippedItem == ItemsHandler::kSeedPacket &&
        ItemsHandler::Accept(device(), plantID, "a pot prompt")) {
        if (player->soundhandler) player->soundhandler->InterractSfx();
        if (FetchCorrectPlayer::IsMultiplayerGame(device()))
            pot->PlantSeedNetworked(plantID);
        else
            pot->PlantSeedSinglePlayer(plantID);
        player->DeleteItem();
        if (plantprox) plantprox->UpdateUIText();
    }
    device().Destroy(&gameObject());
}

} // namespace bramble
