/*
 * Shows one hat model out of HatModels, chosen by the replicated WornHat. A choice enters through
 * Wear and is written to WornHat on the spot when alone, or by the server RPC in a network game;
 * the value listener then redraws the other copies.
 */
#include "economy/PlayerHat.h"
#include "engine/core/Device.h"

namespace bramble {

void PlayerHat::OnFirstFrame() {
    listener_ = WornHat.OnValueChanged([this](int, int) { Show(); });
    // A late joiner has the value already; show it.
    Show();
}

void PlayerHat::OnDestroy() {
    if (listener_) WornHat.RemoveOnValueChanged(listener_);
}

void PlayerHat::Wear(int hat) {
    if (!Valid(hat)) return;
    if (InNetworkGame()) {
        wearHatServerRpc(hat);
        return;
    }
    WornHat = hat;
    Show();
}

void PlayerHat::WearHatServerRpc(int32_t hat) {
    if (!Valid(hat)) {
        device().GetLog().Warning(Str("[HOST] hat ", hat, " for ", gameObject().Name(), " refused: no such hat"));
        return;
    }
    WornHat = hat;
    Show();
}

void PlayerHat::Show() {
    int worn = WornHat.Value();
    // With WornHat at 2, model 2 goes on and the rest go off; an empty entry at the worn index
    // leaves every model off.
    for (size_t i = 0; i < HatModels.size(); ++i)
        if (HatModels[i]) HatModels[i]->SetActive(int(i) == worn);
}

} // namespace bramble
