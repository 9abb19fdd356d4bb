#pragma once
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/render/MeshRenderer.h"

namespace bramble {

// Holds an item's golden flag and gives a golden item its look: the gold material and a rim.
class GoldenFruitHandler : public NetworkedComponent {
public:
    static constexpr float kOutlineWidth = 4.0f;

    Replicated<bool> IsGold{this, "IsGold", false};
    Ref<MeshRenderer> GoldSurface;
    BRAMBLE_FIELDS(GoldenFruitHandler, IsGold, GoldSurface)
    bool SavedWithPlot() const override { return true; }

    void OnNetworkSpawn() override;
    void OnFirstFrame() override;

    // Sets the flag where this device may write it (host, or an object that is not networked).
    void SetGold(bool gold) { IsGold.Set(gold); }
    void CheckForGold();
    void TurnGold();
    // Whether the look has been applied on this device.
    bool LooksGolden() const { return looksGolden_; }

    void TurnGoldClientRpc();
    ClientRpc<&GoldenFruitHandler::TurnGoldClientRpc> turnGoldClientRpc{this, 982821294};

private:
    bool looksGolden_ = false;
};

} // namespace bramble

BRAMBLE_NETWORKED(GoldenFruitHandler)
