#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include "farming/GoldenFruitHandler.h"
#include <optional>
#include <string>

namespace bramble {

// What a pickup hands to the player: the second argument carries the structure identifier of a
// boxed structure or the fruit identifier of a seed packet.
struct PickupArguments {
    int itemID = 10000;
    int second = 0;
    std::optional<std::string> paintName;
    bool isGold = false;
};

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

    PickupArguments PickupArgs() const;
    void ClickItem();
    void StartRotting();
    bool Rotting() const { return bool(rotRoutine_); }

    void ApplyGoldServerRpc();
    ServerRpc<&ItemScript::ApplyGoldServerRpc> applyGoldServerRpc{this, 1324491462};
    void RequestDespawnServerRpc();
    ServerRpc<&ItemScript::RequestDespawnServerRpc> requestDespawnServerRpc{this, 686365368};

private:
    Routine Rot();
    RoutineId rotRoutine_;
};

} // namespace bramble

BRAMBLE_NETWORKED(ItemScript)
