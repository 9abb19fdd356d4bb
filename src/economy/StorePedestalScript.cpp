/*
 * Sells one pedestal's offer for the local player's money and carries out what was bought. BuyItem
 * is the centre: it checks the money, delivers by Action or as a vehicle, charges ItemCost, and
 * then sets the next price where the offer has a changing one. Vehicles and the gate and ferry
 * states go through a server RPC in a network game and through a direct call when alone, so both
 * ways end in the same code. The detector shows ItemCost and may change it between purchases.
 */
#include "economy/StorePedestalScript.h"
#include "economy/StorePedestalProximityDetector.h"
#include "economy/StoreTargets.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "farming/ItemsHandler.h"
#include "persistence/MoneyPreference.h"
#include "player/DrivableVehicle.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"

namespace bramble {

// The argument counts plots already bought: with none the next costs 100, with two 250, and from
// six on 1000.
int StorePedestalScript::CropPlotPrice(int bought) {
    switch (bought) {
    case 0: return 100;
    case 1: return 150;
    case 2: return 250;
    case 3: return 350;
    case 4: return 500;
    case 5: return 750;
    default: return 1000;
    }
}

std::string StorePedestalScript::PriceText(int cost) {
    return cost == 0 ? "FREE!" : std::to_string(cost) + "$";
}

void StorePedestalScript::OnFirstFrame() {
    // On a seed packet StructureID names the crop's item, so a 6 there does not mean a crop plot
    // and keeps its set price.
    if (StructureID == kCropPlot && ItemID != ItemsHandler::kSeedPacket) CheckCropPrice();
}

void StorePedestalScript::OnFrame() {
    if (ItemID == ItemsHandler::kBoxedStructure || ItemID == ItemsHandler::kSeedPacket || !DisplayItem) return;
    // Scaling by the frame time keeps the turning speed independent of the frame rate: at speed
    // 10, a frame of 0.02 seconds turns it by 0.2.
    Transform& t = DisplayItem->transform();
    t.SetLocalRotation(Quaternion::AngleAxis(rotationSpeed * device().GetTime().deltaTime, Vector3::Up()) *
                       t.LocalRotation());
}

void StorePedestalScript::CheckCropPrice() {
    ItemCost = CropPlotPrice(device().Prefs().GetInt(kCropPlotsKey, 0));
}

void StorePedestalScript::BuyItem() {
    PlayerHandler* player = PlayerHandler::Instance();
    if (!player || player->Money < ItemCost) return;
    Preferences& prefs = device().Prefs();
    if (IsVehicle) {
        // Nothing to hand over yet: the money stays.
        if (!VehicleToSpawn) return;
        SpawnVehicle();
        player->LoseMoney(ItemCost);
        return;
    }
    if (Action == kGate) {
        // Only a closed gate starts the countdown. Buying with 120 seconds left makes it 420 and
        // the running routine counts on; a second routine would take off two each second.
        bool wasClosed = OpenTimeRemaining == 0;
        OpenTimeRemaining += kGateOpenSeconds;
        if (ActionTimeText) ActionTimeText->text = std::to_string(OpenTimeRemaining) + "s";
        if (wasClosed) StartRoutine(SavannahGate());
    } else if (Action == kItem) {
        PlayerHand* hand = player->Hand();
        if (!hand) return;
        // The hand is cleared before the new item goes in, so what the player held is dropped and
        // not overwritten.
        if (hand->EquippedItem != PlayerHandler::kEmptyHand) hand->DropItem();
        bool carriesStructure = ItemID == ItemsHandler::kSeedPacket || ItemID == ItemsHandler::kBoxedStructure;
        hand->PickUpItem(ItemID, carriesStructure ? StructureID : 0, std::nullopt, IsGold);
    }
    // Must come before the ferry and crop plot steps below, which write the next price into
    // ItemCost. Charged later, a 350 ferry ride would cost 0 and a first crop plot 150 instead of
    // 100.
    player->LoseMoney(ItemCost);
    if (Action == kFerry) {
        // State 0 means the ride goes out: the state becomes 1 and the way back costs 0. The next
        // purchase sets state 0 and the price returns to 350.
        bool out = !ActionAnimator || ActionAnimator->GetInteger("FerryState") == 0;
        SetFerryState(out ? 1 : 0);
        ItemCost = out ? 0 : kFerryReturnPrice;
    }
    if (Action == kFloor) IncreaseFloorLimit();
    if (StructureID == kCropPlot && Action == kItem && ItemID != ItemsHandler::kSeedPacket) {
        // The count is raised before the price is read again, so the next plot's price already
        // includes this one.
        prefs.SetInt(kCropPlotsKey, prefs.HasKey(kCropPlotsKey) ? prefs.GetInt(kCropPlotsKey) + 1 : 1);
        CheckCropPrice();
    }
    // The money goes to disk with what it bought: a kill can never keep a floor or a dearer
    // crop plot without its payment.
    prefs.SetString(MoneyPreference::kKey, MoneyPreference::Format(player->Money));
    prefs.Flush();
    if (proximitydetector) proximitydetector->RecheckPrice();
}

void StorePedestalScript::IncreaseFloorLimit() {
    for (Component* c : device().FindObjectsOfType<Component>())
        if (auto* limit = dynamic_cast<BuildModeTarget*>(c)) {
            // Stops at the first build mode found, so one purchase adds one floor. The preference
            // below is raised only when none was found, which avoids counting the floor twice.
            limit->IncreaseFloorLimit();
            return;
        }
    // Without build mode in the scene the floor is still kept for it.
    Preferences& prefs = device().Prefs();
    prefs.SetInt(kMaxFloorKey, prefs.GetInt(kMaxFloorKey, 0) + 1);
}

bool StorePedestalScript::Driven(GameObject& vehicle) {
    for (Component* c : vehicle.GetComponents<Component>())
        if (auto* drivable = dynamic_cast<DrivableVehicle*>(c)) return drivable->IsBeingDrivenHere();
    return false;
}

void StorePedestalScript::SpawnVehicle() {
    if (InNetworkGame())
        spawnVehicleServerRpc();
    else
        CreateVehicle();
}

void StorePedestalScript::SpawnVehicleServerRpc() {
    CreateVehicle();
    // Creation does nothing without a template, so there may be no vehicle to announce to the
    // network.
    if (!SpawnedVehicle) return;
    if (auto* identity = SpawnedVehicle->GetComponent<NetworkObject>())
        identity->Spawn(false);
    else
        device().GetLog().Warning("store: the vehicle template has no network object; only the host sees it");
}

void StorePedestalScript::CreateVehicle() {
    if (!VehicleToSpawn) return;
    // The last car bought here makes way for the new one, unless someone sits in it: removing
    // it would take its driver along.
    if (SpawnedVehicle && !Driven(*SpawnedVehicle)) DespawnOrDestroy(*SpawnedVehicle);
    const Transform& at = VehicleAnchorPoint ? VehicleAnchorPoint->transform() : transform();
    SpawnedVehicle = device().Instantiate(VehicleToSpawn, at.Position(), at.Rotation());
}

void StorePedestalScript::UpdateGateStateServerRpc(int32_t state) {
    if (ActionAnimator) ActionAnimator->SetInteger("GateState", state);
}

void StorePedestalScript::UpdateFerryStateServerRpc(int32_t state) {
    if (ActionAnimator) ActionAnimator->SetInteger("FerryState", state);
}

// The lower-case member sends the call to the host, while the method of nearly the same name sets
// the animator directly.
void StorePedestalScript::SetGateState(int state) {
    if (InNetworkGame())
        updateGateStateServerRpc(state);
    else
        UpdateGateStateServerRpc(state);
}

void StorePedestalScript::SetFerryState(int state) {
    if (InNetworkGame())
        updateFerryStateServerRpc(state);
    else
        UpdateFerryStateServerRpc(state);
}

Routine StorePedestalScript::SavannahGate() {
    SetGateState(1);
    // The remaining time is read again after each wait, so seconds bought meanwhile keep the gate
    // open longer. It closes only when the count reaches 0, which also lets the next purchase
    // start a new routine.
    while (OpenTimeRemaining != 0) {
        co_await Wait(1);
        --OpenTimeRemaining;
        if (ActionTimeText) ActionTimeText->text = std::to_string(OpenTimeRemaining) + "s";
    }
    SetGateState(0);
    if (ActionTimeText) ActionTimeText->text = "////";
}

} // namespace bramble
