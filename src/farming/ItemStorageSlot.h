#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/FixedString128.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include "engine/ui/Text.h"
#include "farming/ItemAttributes.h"
#include "farming/ItemSlotTarget.h"
#include <optional>
#include <string>

namespace bramble {

// A place on a structure that keeps items: it shows one copy as a display item with the count
// beside it and puts up the next copy when that one is taken. A paint machine turns what it is
// given into a paint vial instead. The host (or the single player game) writes its state.
class ItemStorageSlot : public NetworkedComponent, public ItemSlotTarget {
public:
    static constexpr double kSpinDegreesPerSecond = 15.0;

    Ref<GameObject> ItemStorageSlotLocation;
    Replicated<int> BoxxedID{this, "BoxxedID", 0};
    Replicated<int> SeedID{this, "SeedID", 0};
    Replicated<FixedString128> cachedmaterialname{this, "cachedmaterialname", FixedString128()};
    bool IsInfiniteSize = false;
    Replicated<int> QuantityStored{this, "QuantityStored", 0};
    Ref<Text> QuantityText;
    Replicated<bool> Isstoringgold{this, "Isstoringgold", false};
    bool SpinPlacedItem = false;
    Replicated<int> ItemID{this, "ItemID", 0};
    Ref<GameObject> storedobject;
    bool IsPaintMachine = false;
    Ref<GameObject> PaintOutput;
    BRAMBLE_FIELDS(ItemStorageSlot, ItemStorageSlotLocation, BoxxedID, SeedID, cachedmaterialname,
                   IsInfiniteSize, QuantityStored, QuantityText, Isstoringgold, SpinPlacedItem, ItemID,
                   storedobject, IsPaintMachine, PaintOutput)
    bool SavedWithPlot() const override { return true; }

    void OnNetworkSpawn() override;
    void OnNetworkDespawn() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPhysicsTick() override;

    // The storing rule against this slot's current state.
    bool Accepts(const ItemAttributes& offer) const;

    // The host stores what it put into the sender's hand, whatever the request names, and only
    // then takes it out of that hand; a refused item stays where it was.
    void StoreItemServerRpc(int EquippedItem, bool cachedIsGold, int cachedStructureID, int cachedSeedID,
                            std::optional<std::string> CachedPaintColorName, ServerRpcParams params);
    void updateslotinfoServerRpc();
    void multiplayerloadServerRpc();
    void instantiatetoservercoroutineServerRpc();
    // The host's own call for its display item; any other object a visitor names is refused.
    void StartFollowingProcessServerRpc(uint64_t itemid, ServerRpcParams params);
    void EndFollowingToObjectClientRpc(uint64_t itemid);
    void UpdateQuantityClientRpc();
    void UpdateLocalQuantity();
    bool FinishedStarting() const { return finishedStarting_; }

    // ItemSlotTarget
    bool AcceptsHeldItem(const ItemAttributes& held) const override { return Accepts(held); }
    void StoreItemSinglePlayer(const ItemAttributes& item) override { Store(item); }
    void StoreItemNetworked(const ItemAttributes& item) override;

    ServerRpc<&ItemStorageSlot::StoreItemServerRpc> storeItemServerRpc{this, 2386296968u};
    ServerRpc<&ItemStorageSlot::updateslotinfoServerRpc> updateSlotInfoServerRpc{this, 3547360149u};
    ClientRpc<&ItemStorageSlot::UpdateQuantityClientRpc> updateQuantityClientRpc{this, 2849680263u};
    ServerRpc<&ItemStorageSlot::multiplayerloadServerRpc> multiplayerLoadServerRpc{this, 168421189u};
    ServerRpc<&ItemStorageSlot::instantiatetoservercoroutineServerRpc> instantiateToServerServerRpc{
        this, 4044580210u};
    ServerRpc<&ItemStorageSlot::StartFollowingProcessServerRpc> startFollowingServerRpc{this, 475147155u};
    ClientRpc<&ItemStorageSlot::EndFollowingToObjectClientRpc> endFollowingClientRpc{this, 3227371395u};

private:
    // Host and single player: one store after the rule and the identifiers were checked.
    bool Store(const ItemAttributes& offer);
    Routine StoreRoutine(ItemAttributes offer);
    Routine PaintRoutine(ItemAttributes offer);
    Routine RestockRoutine();
    Routine LoadRoutine();
    // Creates, configures and places the display item of an item; extraWait adds the frame the
    // store and restock wait before placing it.
    Routine PutUpDisplay(int item, ItemAttributes kind, bool extraWait);
    void Configure(GameObject& display, const ItemAttributes& kind);
    void Follow(uint64_t itemid);
    void RefreshCountEverywhere();
    ItemAttributes StoredKind() const;

    bool finishedStarting_ = false;
    bool creating_ = false;
    int quantityListener_ = 0;
};

} // namespace bramble

BRAMBLE_NETWORKED(ItemStorageSlot)
