/*
 * Carries out a lever panel's button: plays the interact sound, then flips the bridge target or
 * inverts the animator's "Opened" flag, as IsBridge selects.
 */
#include "prompts/LeverPopupScript.h"
#include "player/PlayerHandler.h"
#include "prompts/PromptTargets.h"

namespace bramble {

void LeverPopupScript::flipLever() {
    PlayerHandler* player = PlayerHandler::Instance();
    if (player && player->soundhandler) player->soundhandler->InterractSfx();
    if (IsBridge) {
        if (auto* bridge = TargetOf<BridgeTarget>(bridgescript)) bridge->FlipLever();
    } else if (caranimator) {
        caranimator->SetBool("Opened", !caranimator->GetBool("Opened"));
    }
}

} // namespace bramble
