#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include "farming/GoldenFruitHandler.h"
#include <optional>
#include <string>

namespace bramble {

// An item lying in the world.
class ItemScript : public NetworkedComponent {
public:
    int ItemID = 0;
    int RotTime = 60;
    Ref<GoldenFruitHandler> goldfruit;
    Replicated<bool> Isgold{this, "Isgold", false};
    BRAMBLE_FIELDS(ItemScript, ItemID, RotTime, goldfruit, Isgold)
    bool SavedWithPlot() const override { return true; }

    void OnFirstFrame() override;

    // Into the local player's hand: at once when alone, through the host's answer to a claim in a
    // network game.
    void ClickItem();
    void StartRotting();
    bool Rotting() const { return bool(rotRoutine_); }

    void ApplyGoldServerRpc();
    ServerRpc<&ItemScript::ApplyGoldServerRpc> applyGoldServerRpc{this, 1324491462};
    // Older peers' pickup: only a world item within the sender's reach goes.
    void RequestDespawnServerRpc(ServerRpcParams params);
    ServerRpc<&ItemScript::RequestDespawnServerRpc> requestDespawnServerRpc{this, 686365368};

private:
    Routine Rot();
    RoutineId rotRoutine_;
};

} // namespace bramble

BRAMBLE_NETWORKED(ItemScript)
