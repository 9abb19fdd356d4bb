#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/ServerRpc.h"
#include "engine/ui/Text.h"

namespace bramble {

class StorePedestalProximityDetector;

// A store pedestal: one offer at a price, bought with this device's own money. Items go to the
// buyer's hand; gate openings, ferry rides and vehicles change shared state through the host.
class StorePedestalScript : public NetworkedComponent {
public:
    enum ActionKind { kItem = 0, kGate = 1, kFerry = 2, kFloor = 3 };
    static constexpr int kCropPlot = 6;
    static constexpr int kFerryReturnPrice = 350;
    static constexpr int kGatePassPrice = 50;
    static constexpr int kGateOpenSeconds = 300;
    static constexpr const char* kCropPlotsKey = "BoughtCropPlots";
    static constexpr const char* kMaxFloorKey = "MaxFloor";

    int ItemCost = 0;
    int ItemID = 0;
    bool IsGold = false;
    int StructureID = 0;
    int Action = kItem;
    bool IsHeldItem = false;
    bool IsVehicle = false;
    TemplateRef VehicleToSpawn;
    Ref<GameObject> VehicleAnchorPoint;
    Ref<GameObject> DisplayItem;
    float rotationSpeed = 10;
    Ref<StorePedestalProximityDetector> proximitydetector;
    int OpenTimeRemaining = 0;
    Ref<Animator> ActionAnimator;
    Ref<Text> ActionTimeText;
    Ref<GameObject> SpawnedVehicle;
    BRAMBLE_FIELDS(StorePedestalScript, ItemCost, ItemID, IsGold, StructureID, Action, IsHeldItem, IsVehicle,
                   VehicleToSpawn, VehicleAnchorPoint, DisplayItem, rotationSpeed, proximitydetector,
                   OpenTimeRemaining, ActionAnimator, ActionTimeText, SpawnedVehicle)

    void SpawnVehicleServerRpc();
    void UpdateGateStateServerRpc(int32_t state);
    void UpdateFerryStateServerRpc(int32_t state);
    ServerRpc<&StorePedestalScript::SpawnVehicleServerRpc> spawnVehicleServerRpc{this, 1703551084u};
    ServerRpc<&StorePedestalScript::UpdateGateStateServerRpc> updateGateStateServerRpc{this, 2518096179u};
    ServerRpc<&StorePedestalScript::UpdateFerryStateServerRpc> updateFerryStateServerRpc{this, 1437195598u};

    void OnFirstFrame() override;
    void OnFrame() override;

    void BuyItem();
    void CheckCropPrice();
    void SpawnVehicle();
    Routine SavannahGate();

    // The price of the n-th next crop plot, n plots bought so far.
    static int CropPlotPrice(int bought);
    // "120$", or "FREE!" for 0.
    static std::string PriceText(int cost);

private:
    void SetGateState(int state);
    void SetFerryState(int state);
    // Creates the vehicle here, on the host or alone.
    void CreateVehicle();
    // Whether a player sits in the vehicle (asked where it was created).
    static bool Driven(GameObject& vehicle);
    void IncreaseFloorLimit();
};

} // namespace bramble

BRAMBLE_NETWORKED(StorePedestalScript)
