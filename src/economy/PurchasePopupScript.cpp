/*
 * Passes a press on the purchase panel to its pedestal's BuyItem, and removes the panel after a
 * ferry purchase or once its pedestal is gone. Both removals set leaving_ first, so the scale-down
 * starts only once, and DestroySelf runs from the effect's callback.
 */
#include "economy/PurchasePopupScript.h"
#include "economy/StorePedestalScript.h"
#include "engine/core/Device.h"
#include "player/PlayerHandler.h"
#include "presentation/EffectsHandler.h"

namespace bramble {

void PurchasePopupScript::PurchaseItem() {
    if (!pedestalscript) return;
    if (PlayerHandler* player = PlayerHandler::Instance(); player && player->soundhandler)
        player->soundhandler->InterractSfx();
    StorePedestalScript& pedestal = *pedestalscript;
    pedestal.BuyItem();
    if (pedestal.Action == StorePedestalScript::kFerry && !leaving_) {
        leaving_ = true;
        Ref<PurchasePopupScript> self = this;
        EffectsHandler::ScaleDownAndDisappear(&gameObject(), [self] {
            if (self) self->DestroySelf();
        });
    }
}

void PurchasePopupScript::DestroySelf() {
    device().Destroy(&gameObject());
}

void PurchasePopupScript::OnPhysicsTick() {
    if (pedestalscript) {
        // Tells a panel that lost its pedestal from one that has not been given one yet; without
        // it a new panel could leave at its first tick.
        linked_ = true;
        return;
    }
    // Its pedestal went (a structure carrying it was deleted): the panel goes too.
    if (linked_ && !leaving_) {
        leaving_ = true;
        Ref<PurchasePopupScript> self = this;
        EffectsHandler::ScaleDownAndDisappear(&gameObject(), [self] {
            if (self) self->DestroySelf();
        });
    }
}

} // namespace bramble
