#pragma once
#include "engine/core/Routine.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/ServerRpc.h"
#include "engine/render/Material.h"
#include "farming/ItemHand.h"
#include "player/HandItems.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bramble {

class NetworkObject;
class PlayerHandler;

// The player's hand: the item it holds with its cached values, the carried model, the hand
// buttons, and the network forms of pickup, drop and delete. It sits beside the PlayerHandler on
// the player's object; on the host, each player's copy keeps what the host put into that hand.
class PlayerHand : public NetworkedComponent, public ItemHand {
public:
    static constexpr int kEmptyHand = ItemAttributes::kNoItem;

    int EquippedItem = kEmptyHand;
    bool cachedIsGold = false;
    int cachedStructureID = 0;
    int cachedSeedID = 0;
    std::shared_ptr<Material> CachedPaintColor;
    Ref<GameObject> InventorySlotLocation;
    Vector3 inventoryslotvector;
    Ref<GameObject> helditem;
    Ref<GameObject> CurrentlyHeldObject;
    Ref<GameObject> Justspawnedprefab;
    Ref<GameObject> ExitDropButton;
    Ref<GameObject> OpenButton;
    Ref<GameObject> EatButton;
    Ref<GameObject> UseButton;
    Ref<GameObject> SubmarineRemoteButtons;
    std::shared_ptr<Material> GoldFruitMaterial;
    std::shared_ptr<Material> GoldWallMaterial;
    Color GoldFruitOutlineColor{1.0f, 0.84f, 0.2f, 1.0f};
    BRAMBLE_FIELDS(PlayerHand, EquippedItem, cachedIsGold, cachedStructureID, cachedSeedID, CachedPaintColor,
                   InventorySlotLocation, inventoryslotvector, helditem, CurrentlyHeldObject,
                   Justspawnedprefab, ExitDropButton, OpenButton, EatButton, UseButton,
                   SubmarineRemoteButtons, GoldFruitMaterial, GoldWallMaterial, GoldFruitOutlineColor)

    // Set by build mode; the hand calls it and does nothing while unset.
    std::function<void(int structureID)> enterBuildModeWith;


    void PickUpItem(int32_t itemID, int32_t StructureID, std::optional<std::string> paintmaterialname,
                    bool isGold);
    void DropItem();
    void DeleteItem();
    void UpdateLocalUIDrop();
    void OpenBox();
    void SpawnSubmarine();
    void SummonKey();
    // The paint material name of CachedPaintColor, none when no paint is cached.
    std::optional<std::string> CachedPaintName() const;

    // ItemHand
    void PickUpItem(const ItemAttributes& item) override;
    void ClaimWorldItem(uint64_t itemNetworkObjectId, const ItemAttributes& item) override;
    ItemAttributes HeldItem() const override;
    GoldLooks Gold() const override;
    void AnnounceCarried(uint64_t modelNetworkObjectId) override;
    ItemAttributes CarriedOnHost() const override;
    void CarriedItemUsed() override;

    void SpawnHeldItemServerRpc(int32_t itemID, int32_t StructureID, bool isGold, int32_t seedid,
                                std::optional<std::string> PaintColorName, ServerRpcParams params);
    ServerRpc<&PlayerHand::SpawnHeldItemServerRpc> spawnHeldItemServerRpc{this, 1774495633};
    // Only the host sets the carried model: a visitor naming any other object is refused.
    void SetHeldObjectServerRpc(uint64_t networkObjectId, ServerRpcParams params);
    ServerRpc<&PlayerHand::SetHeldObjectServerRpc> setHeldObjectServerRpc{this, 3332283338u};
    void AddHeldItemFollowClientRpc(uint64_t netId, uint64_t ownerClientId);
    ClientRpc<&PlayerHand::AddHeldItemFollowClientRpc> addHeldItemFollowClientRpc{this, 4149770054u};
    void EquipItemServerRpc(uint64_t heldItemId, Vector3 inventorySlotVector);
    ServerRpc<&PlayerHand::EquipItemServerRpc> equipItemServerRpc{this, 2209861990u};
    void RequestDropServerRpc(int32_t CurrentlyEquippedItemClient, bool cachedisgold, int32_t cachedseediD,
                              int32_t cachedstructureID, std::optional<std::string> cachedpaintcolorName,
                              ServerRpcParams params);
    ServerRpc<&PlayerHand::RequestDropServerRpc> requestDropServerRpc{this, 3190368170u};
    void DisableCachedGoldClientRpc();
    ClientRpc<&PlayerHand::DisableCachedGoldClientRpc> disableCachedGoldClientRpc{this, 2348315325u};
    void DestroyHeldItemServerRpc(ServerRpcParams params);
    ServerRpc<&PlayerHand::DestroyHeldItemServerRpc> destroyHeldItemServerRpc{this, 1724574365};
    // Older peers take a world item in two calls: the carried model first, then this claim.
    void ClaimWorldItemServerRpc(uint64_t itemNetworkObjectId, ServerRpcParams params);
    ServerRpc<&PlayerHand::ClaimWorldItemServerRpc> claimWorldItemServerRpc{this, 2914063117u};
    void PickupRefusedClientRpc(uint64_t clientId);
    ClientRpc<&PlayerHand::PickupRefusedClientRpc> pickupRefusedClientRpc{this, 3587102249u};
    // One call takes a world item: the host despawns it and puts its carried model into the
    // sender's hand, or refuses when someone else was first. Wire id 0x5EC1A1D3 (1589748179),
    // used by no other call of the game.
    void ClaimAndCarryServerRpc(uint64_t itemNetworkObjectId, ServerRpcParams params);
    ServerRpc<&PlayerHand::ClaimAndCarryServerRpc> claimAndCarryServerRpc{this, 1589748179u};
    // The host took the carried item out of this hand (a slot stored it): the owner's hand
    // empties. Wire id 0x5EC1A1D4 (1589748180), used by no other call of the game.
    void HandEmptiedClientRpc(uint64_t clientId);
    ClientRpc<&PlayerHand::HandEmptiedClientRpc> handEmptiedClientRpc{this, 1589748180u};
    // A visitor's golden sale: the host brings the world's key to the key spawn point, so every
    // device sees it there. Wire id 0x5EC1A1D5 (1589748181), used by no other call of the game.
    void SummonKeyServerRpc();
    ServerRpc<&PlayerHand::SummonKeyServerRpc> summonKeyServerRpc{this, 1589748181u, RpcOwnership::OwnerOnly};

    // While driving the drop button is the way out of the vehicle, and reads so; hidden, it is
    // the drop button again for the next held item.
    void ShowDrivingExit(bool shown);
    static constexpr const char* kExitLabel = "EXIT";
    static constexpr const char* kDropLabel = "Drop";

private:
    PlayerHandler* Player() const;
    bool OwnedHere() const;
    HandItems::Buttons Buttons() const;
    void ShowHandButtons(int itemID);
    void CacheAttributes(const ItemAttributes& item);
    Routine EquipLocally(Ref<GameObject> model);
    void AdvanceTutorial(int32_t itemID);
    // Host: spawns the carried model of an item into this hand for the sender.
    void CarryForSender(const ItemAttributes& item, uint64_t senderClientId);
    void RemoveCarriedModel();
    // Host: what the host put into this hand and its model go.
    void EmptyOnHost();
    // Host: the spawned world item with this id, or nullptr when it is gone.
    NetworkObject* WorldItem(uint64_t itemNetworkObjectId) const;
    // The hand of this device's user empties when the host's answer names it.
    void EmptyIfMine(uint64_t clientId);
    // Host: the world's key to the key spawn point; a fresh one once the last was taken.
    void BringKey();

    ItemAttributes hostHeld_; // host copy: what the host spawned into this player's hand
};

} // namespace bramble

BRAMBLE_NETWORKED(PlayerHand)
