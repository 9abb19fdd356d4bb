// The hand of the local player: pickup, carry, drop and delete, and their network forms.
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/render/RenderModule.h"
#include "farming/BoxxedStructureScript.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "farming/SeedPacketScript.h"
#include "player/FetchCorrectPlayer.h"
#include "player/HeldItemFollow.h"
#include "player/PlayerHandler.h"

namespace bramble {

namespace {

constexpr float kDropHeight = 1.5f;

void Show(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

Quaternion PickupRotation(int itemID) {
    return itemID == ItemsHandler::kTurnedInHand ? Quaternion::Euler(0, 0, -90) : Quaternion::Euler(90, 0, 0);
}

bool PaintNameFits(Device& d, const std::optional<std::string>& paint) {
    if (!paint || paint->size() <= PaintVialScript::kMaxNameBytes) return true;
    d.GetLog().Warning(Str("[ITEMS] paint name of ", paint->size(), " bytes refused"));
    return false;
}

// Gives a fresh item object the attributes of what it stands for.
void ApplyAttributes(GameObject& g, int itemID, int structureID, int seedID,
                     const std::optional<std::string>& paint, bool redraw) {
    if (itemID == ItemsHandler::kBoxedStructure)
        if (auto* box = g.GetComponent<BoxxedStructureScript>()) {
            box->StructureID.Set(structureID);
            if (redraw) box->reapplyImage();
        }
    if (itemID == ItemsHandler::kSeedPacket)
        if (auto* seed = g.GetComponent<SeedPacketScript>()) {
            seed->seedfruitID.Set(seedID);
            if (redraw) seed->Reapply(seedID, seedID);
        }
    if (itemID == ItemsHandler::kPaintVial)
        if (auto* vial = g.GetComponent<PaintVialScript>()) {
            vial->SetPaint(paint.value_or(""));
            if (redraw) vial->Reapply(vial->colormaterialname, vial->colormaterialname);
        }
}

} // namespace

std::optional<std::string> PlayerHandler::CachedPaintName() const {
    if (!CachedPaintColor) return std::nullopt;
    return CachedPaintColor->name;
}

void PlayerHandler::ShowHandButtons(int itemID) {
    Show(ExitDropButton, true);
    bool special = itemID == ItemsHandler::kBoxedStructure || itemID == ItemsHandler::kPaintVial ||
                   itemID == ItemsHandler::kSubmarineRemote || itemID == ItemsHandler::kSeedPacket;
    int rarity = ItemsHandler::Instance() ? ItemsHandler::Instance()->RarityOf(itemID) : 0;
    Show(OpenButton, itemID == ItemsHandler::kBoxedStructure && inBuildZone &&
                         FetchCorrectPlayer::OwnsTheWorld(device()));
    Show(SubmarineRemoteButtons, itemID == ItemsHandler::kSubmarineRemote);
    Show(EatButton, !special && rarity == ItemsHandler::kEatableRarity);
    Show(UseButton, !special && rarity == ItemsHandler::kUsableRarity);
}

void PlayerHandler::HideHandButtons() {
    for (auto* b : {&ExitDropButton, &OpenButton, &EatButton, &UseButton, &SubmarineRemoteButtons})
        Show(*b, false);
}

void PlayerHandler::CacheAttributes(int itemID, int structureID, const std::optional<std::string>& paint,
                                    bool isGold) {
    cachedIsGold = isGold;
    if (itemID == ItemsHandler::kBoxedStructure) cachedStructureID = structureID;
    if (itemID == ItemsHandler::kSeedPacket) cachedSeedID = structureID;
    if (itemID == ItemsHandler::kPaintVial) {
        auto* render = device().GetModule<RenderModule>();
        CachedPaintColor = render && paint ? render->Materials().Get(*paint) : nullptr;
    }
    ShowHandButtons(itemID);
    if (PlayerAnimator) PlayerAnimator->SetBool("IsHolding", true);
    EquippedItem = itemID;
}

void PlayerHandler::PickUpItem(int32_t itemID, int32_t StructureID,
                               std::optional<std::string> paintmaterialname, bool isGold) {
    if (!ItemsHandler::Accept(device(), itemID, "a pickup") || !PaintNameFits(device(), paintmaterialname))
        return;
    ItemsHandler& items = *ItemsHandler::Instance();
    if (FetchCorrectPlayer::IsMultiplayerGame(device())) {
        if (!ownedHere_) return;
        CacheAttributes(itemID, StructureID, paintmaterialname, isGold);
        spawnHeldItemServerRpc(itemID, StructureID, isGold, int32_t(cachedSeedID), CachedPaintName());
        return;
    }
    CacheAttributes(itemID, StructureID, paintmaterialname, isGold);
    if (helditem) device().Destroy(helditem.Get());
    GameObject* model = device().Instantiate(items.ItemModels[size_t(itemID)], transform().Position(),
                                             transform().Rotation());
    if (!model) return;
    MakeLocal(*model);
    helditem = model;
    if (auto* gold = model->GetComponent<GoldenFruitHandler>()) gold->SetGold(cachedIsGold);
    ApplyAttributes(*model, itemID, cachedStructureID, cachedSeedID, paintmaterialname, true);
    model->transform().SetLocalRotation(PickupRotation(itemID));
    StartRoutine(EquipLocally(model));
}

Routine PlayerHandler::EquipLocally(Ref<GameObject> model) {
    co_await NextFrame();
    if (!model) co_return;
    Transform* anchor = InventorySlotLocation ? &InventorySlotLocation->transform() : &transform();
    model->transform().SetParent(anchor, false);
    model->transform().SetLocalPosition(inventoryslotvector);
    model->transform().SetLocalRotation(Quaternion::Euler(90, 0, 0));
}

void PlayerHandler::SpawnHeldItemServerRpc(int32_t itemID, int32_t StructureID, bool isGold, int32_t seedid,
                                           std::optional<std::string> PaintColorName,
                                           ServerRpcParams params) {
    if (!ItemsHandler::Accept(device(), itemID, "SpawnHeldItemServerRpc") ||
        !PaintNameFits(device(), PaintColorName))
        return;
    // A model left over from an earlier pickup would float forever: one hand, one model.
    if (CurrentlyHeldObject)
        if (auto* old = CurrentlyHeldObject->GetComponent<NetworkObject>(); old && old->IsSpawned())
            old->Despawn(true);
    ItemsHandler& items = *ItemsHandler::Instance();
    GameObject* model = device().Instantiate(items.ItemModels[size_t(itemID)], transform().Position(),
                                             transform().Rotation());
    if (!model) return;
    auto* identity = model->GetComponent<NetworkObject>();
    if (!identity) {
        device().GetLog().Error(
            Str("[ITEMS] the carried model of item ", itemID, " is not a network object"));
        device().Destroy(model);
        return;
    }
    auto* gold = model->GetComponent<GoldenFruitHandler>();
    if (gold) gold->SetGold(isGold);
    ApplyAttributes(*model, itemID, StructureID, seedid, PaintColorName, false);
    identity->SpawnWithOwnership(params.SenderClientId);
    if (gold) gold->CheckForGold();
    if (auto* seed = model->GetComponent<SeedPacketScript>()) seed->Reapply(seedid, seedid);
    if (auto* vial = model->GetComponent<PaintVialScript>())
        vial->Reapply(vial->colormaterialname, vial->colormaterialname);
    model->transform().SetLocalRotation(PickupRotation(itemID));
    if (auto* follow = model->GetComponent<HeldItemFollow>()) follow->Follow(InventorySlotLocation.Get());
    hostHeld_ = HostHeld{itemID, StructureID, seedid, isGold, PaintColorName};
    addHeldItemFollowClientRpc(identity->NetworkObjectId(), params.SenderClientId);
    setHeldObjectServerRpc(identity->NetworkObjectId());
}

void PlayerHandler::SetHeldObjectServerRpc(uint64_t networkObjectId) {
    NetworkManager* m = GetNetworkManager();
    NetworkObject* o = m ? m->FindSpawnedObject(networkObjectId) : nullptr;
    CurrentlyHeldObject = o ? &o->gameObject() : nullptr;
}

void PlayerHandler::AddHeldItemFollowClientRpc(uint64_t netId, uint64_t) {
    NetworkManager* m = GetNetworkManager();
    NetworkObject* o = m ? m->FindSpawnedObject(netId) : nullptr;
    if (!o) return;
    if (auto* follow = o->gameObject().GetComponent<HeldItemFollow>())
        follow->Follow(InventorySlotLocation.Get());
}

void PlayerHandler::EquipItemServerRpc(uint64_t heldItemId, Vector3) {
    if (NetworkManager* m = GetNetworkManager()) (void)m->FindSpawnedObject(heldItemId);
}

GameObject* PlayerHandler::CreateDroppedItem(int itemID, int structureID, int seedID,
                                             const std::optional<std::string>& paint, bool isGold,
                                             bool networked) {
    ItemsHandler& items = *ItemsHandler::Instance();
    Vector3 forward = transform().Forward();
    float yaw = transform().EulerAngles().y;
    GameObject* item = device().Instantiate(items.ItemPrefabs[size_t(itemID)],
                                            transform().Position() + forward + Vector3{0, kDropHeight, 0},
                                            Quaternion::Euler(0, yaw, 0));
    if (!item) return nullptr;
    if (!networked) MakeLocal(*item);
    ApplyAttributes(*item, itemID, structureID, seedID, paint, networked);
    if (auto* gold = item->GetComponent<GoldenFruitHandler>()) {
        gold->SetGold(isGold);
        if (networked) gold->CheckForGold();
    }
    return item;
}

void PlayerHandler::DropItem() {
    // Driving owns this button: leaving the vehicle belongs to the driving code.
    if (IsDriving) return;
    if (FetchCorrectPlayer::IsMultiplayerGame(device())) {
        if (!ownedHere_ || EquippedItem == kEmptyHand) return;
        requestDropServerRpc(int32_t(EquippedItem), cachedIsGold, int32_t(cachedSeedID),
                             int32_t(cachedStructureID), CachedPaintName());
        UpdateLocalUIDrop();
        EquippedItem = kEmptyHand;
        return;
    }
    if (EquippedItem == kEmptyHand || !ItemsHandler::Accept(device(), EquippedItem, "a drop")) {
        UpdateLocalUIDrop();
        EquippedItem = kEmptyHand;
        return;
    }
    CreateDroppedItem(EquippedItem, cachedStructureID, cachedSeedID, CachedPaintName(), cachedIsGold, false);
    cachedIsGold = false;
    EquippedItem = kEmptyHand;
    if (helditem) device().Destroy(helditem.Get());
    UpdateLocalUIDrop();
}

void PlayerHandler::RequestDropServerRpc(int32_t CurrentlyEquippedItemClient, bool, int32_t, int32_t,
                                         std::optional<std::string>) {
    if (!CurrentlyHeldObject) return;
    DespawnOrDestroy(*CurrentlyHeldObject);
    CurrentlyHeldObject = nullptr;
    // The host drops what it put into the hand, not what the request claims.
    HostHeld held = std::exchange(hostHeld_, HostHeld{});
    if (held.itemID != CurrentlyEquippedItemClient)
        device().GetLog().Warning(Str("[ITEMS] drop request names item ", CurrentlyEquippedItemClient,
                                      " but the player carries item ", held.itemID));
    if (!ItemsHandler::Accept(device(), held.itemID, "RequestDropServerRpc")) return;
    GameObject* item =
        CreateDroppedItem(held.itemID, held.structureID, held.seedID, held.paint, held.isGold, true);
    if (!item) return;
    if (item->GetComponent<GoldenFruitHandler>()) disableCachedGoldClientRpc();
    if (auto* identity = item->GetComponent<NetworkObject>()) identity->Spawn();
    if (auto* gold = item->GetComponent<GoldenFruitHandler>()) gold->CheckForGold();
}

void PlayerHandler::DisableCachedGoldClientRpc() {
    cachedIsGold = false;
}

void PlayerHandler::UpdateLocalUIDrop() {
    if (PlayerAnimator) PlayerAnimator->SetBool("IsHolding", false);
    HideHandButtons();
}

void PlayerHandler::DeleteItem() {
    EquippedItem = kEmptyHand;
    UpdateLocalUIDrop();
    if (FetchCorrectPlayer::IsMultiplayerGame(device())) {
        if (ownedHere_) destroyHeldItemServerRpc();
    } else if (helditem) {
        device().Destroy(helditem.Get());
    }
}

void PlayerHandler::DestroyHeldItemServerRpc() {
    hostHeld_ = HostHeld{};
    if (!CurrentlyHeldObject) return;
    DespawnOrDestroy(*CurrentlyHeldObject);
    CurrentlyHeldObject = nullptr;
}

void PlayerHandler::ClaimWorldItem(uint64_t itemNetworkObjectId) {
    claimWorldItemServerRpc(itemNetworkObjectId);
}

void PlayerHandler::ClaimWorldItemServerRpc(uint64_t itemNetworkObjectId, ServerRpcParams params) {
    NetworkManager* m = GetNetworkManager();
    NetworkObject* o = m ? m->FindSpawnedObject(itemNetworkObjectId) : nullptr;
    if (o && o->gameObject().GetComponent<ItemScript>()) {
        o->Despawn(true);
        return;
    }
    // Someone else took it first: undo the carried model this pickup just made.
    device().GetLog().Info(Str("[ITEMS] client ", params.SenderClientId, " took world item ",
                               itemNetworkObjectId, " after it was gone; its pickup is undone"));
    DestroyHeldItemServerRpc();
    pickupRefusedClientRpc(params.SenderClientId);
}

void PlayerHandler::PickupRefusedClientRpc(uint64_t clientId) {
    NetworkManager* m = GetNetworkManager();
    if (!ownedHere_ || !m || m->LocalClientId() != clientId) return;
    EquippedItem = kEmptyHand;
    UpdateLocalUIDrop();
}

void PlayerHandler::OpenBox() {
    if (EquippedItem != ItemsHandler::kBoxedStructure || !FetchCorrectPlayer::OwnsTheWorld(device())) return;
    GameObject* box = helditem ? helditem.Get() : CurrentlyHeldObject.Get();
    int structure = cachedStructureID;
    if (box)
        if (auto* script = box->GetComponent<BoxxedStructureScript>()) structure = script->StructureID;
    if (enterBuildModeWith) enterBuildModeWith(structure);
    DeleteItem();
}

void PlayerHandler::SpawnSubmarine() {
    if (callSubmarine) callSubmarine();
}

void PlayerHandler::SummonKey() {
    FetchCorrectPlayer* fetcher = FetchCorrectPlayer::Instance();
    GameObject* key = nullptr;
    if (FetchCorrectPlayer::IsMultiplayerGame(device())) {
        key = Justspawnedprefab.Get();
    } else if (ItemsHandler* items = ItemsHandler::Instance(); items && items->IsItem(ItemsHandler::kKey)) {
        key = device().Instantiate(items->ItemPrefabs[ItemsHandler::kKey]);
        if (key) MakeLocal(*key);
    }
    if (key && fetcher && fetcher->KeySpawnpoint)
        key->transform().SetPosition(fetcher->KeySpawnpoint->transform().Position());
}

} // namespace bramble
