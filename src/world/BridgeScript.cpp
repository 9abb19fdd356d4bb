/*
 * Moves a bridge through its animator and saves each flip in the device's preferences, from which
 * the first frame restores it; without a saved entry the bridge starts not down.
 */
#include "world/BridgeScript.h"
#include "engine/core/Device.h"

namespace bramble {

void BridgeScript::OnFirstFrame() {
    std::string key = Key(BridgeID);
    bool down = device().Prefs().HasKey(key) && device().Prefs().GetInt(key) == 1;
    if (bridgeanimator) bridgeanimator->SetBool(kDownParameter, down);
}

void BridgeScript::FlipLever() {
    if (!bridgeanimator) return;
    bool down = !bridgeanimator->GetBool(kDownParameter);
    bridgeanimator->SetBool(kDownParameter, down);
    device().Prefs().SetInt(Key(BridgeID), down ? 1 : 0);
}

} // namespace bramble
