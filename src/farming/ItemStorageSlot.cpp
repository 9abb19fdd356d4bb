#include "farming/ItemStorageSlot.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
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

bool ItemStorageSlot::Networked() const {
    return FetchCorrectPlayer::IsMultiplayerGame(const_cast<ItemStorageSlot*>(this)->device());
}

bool ItemStorageSlot::Authority() const {
    return !Networked() || IsHost();
}

StoreOffer ItemStorageSlot::StoredKind() const {
    return StoreOffer{ItemID, Isstoringgold, BoxxedID, SeedID,
                      cachedmaterialname.Value().View().empty()
                          ? std::nullopt
                          : std::optional<std::string>(cachedmaterialname.Value().ToString())};
}

bool ItemStorageSlot::Accepts(const StoreOffer& o) const {
    if (o.item == PlayerHandler::kEmptyHand) return false;
    if (IsPaintMachine) {
        ItemsHandler* items = ItemsHandler::Instance();
        return items && items->IsItem(o.item) && size_t(o.item) < items->ItemColor.size() &&
               items->ItemColor[size_t(o.item)] != nullptr;
    }
    const int vial = ItemsHandler::kPaintVial, boxed = ItemsHandler::kBoxedStructure,
              seed = ItemsHandler::kSeedPacket;
    bool empty = QuantityStored == 0;
    if (!empty && o.gold != Isstoringgold && !(o.item == vial && IsInfiniteSize)) return false;
    if (o.item == boxed && ItemID == boxed && o.structureID == BoxxedID && IsInfiniteSize) return true;
    if (empty) return true;
    std::string stored = cachedmaterialname.Value().ToString();
    if (o.item == vial && ItemID == vial && o.paint.value_or("") == stored && IsInfiniteSize) return true;
    if (o.item == seed && ItemID == seed && o.seedID == SeedID && IsInfiniteSize) return true;
    if (o.item == boxed || o.item == vial || o.item == seed) return false;
    if (o.item != ItemID) return false;
    if (o.gold != Isstoringgold) return false;
    return IsInfiniteSize;
}

bool ItemStorageSlot::AcceptsHeldItem(const PlayerHandler& p) const {
    if (p.IsDriving) return false;
    return Accepts(
        {p.EquippedItem, p.cachedIsGold, p.cachedStructureID, p.cachedSeedID, p.CachedPaintName()});
}

void ItemStorageSlot::StoreItemSinglePlayer(int itemID, bool isGold, int structureID, int seedID,
                                            std::optional<std::string> paintName) {
    Store({itemID, isGold, structureID, seedID, std::move(paintName)});
}

void ItemStorageSlot::StoreItemNetworked(int itemID, bool isGold, int structureID, int seedID,
                                         std::optional<std::string> paintName) {
    storeItemServerRpc(itemID, isGold, structureID, seedID, std::move(paintName));
}

void ItemStorageSlot::StoreItemServerRpc(int EquippedItem, bool cachedIsGold, int cachedStructureID,
                                         int cachedSeedID, std::optional<std::string> CachedPaintColorName) {
    Store({EquippedItem, cachedIsGold, cachedStructureID, cachedSeedID, std::move(CachedPaintColorName)});
}

void ItemStorageSlot::Store(const StoreOffer& offer) {
    if (!Authority()) return;
    if (!ItemsHandler::Accept(device(), offer.item, "a storage slot store request")) return;
    if (offer.item == ItemsHandler::kSeedPacket &&
        !ItemsHandler::Accept(device(), offer.seedID, "a storage slot seed packet"))
        return;
    // Two users may store at nearly the same moment; each saw the slot as it was, so the rule is
    // applied again against the slot as it is now.
    if (!Accepts(offer)) {
        device().GetLog().Warning("Storage slot refused item " + std::to_string(offer.item) +
                                  ": it does not fit what the slot holds");
        return;
    }
    QuantityStored = QuantityStored + 1;
    StartRoutine(IsPaintMachine ? PaintRoutine(offer) : StoreRoutine(offer));
}

void ItemStorageSlot::RefreshCountEverywhere() {
    if (!QuantityText) return;
    if (Networked() && IsSpawned())
        updateQuantityClientRpc();
    else
        UpdateLocalQuantity();
}

void ItemStorageSlot::UpdateQuantityClientRpc() {
    UpdateLocalQuantity();
}

void ItemStorageSlot::UpdateLocalQuantity() {
    if (QuantityText) QuantityText->text = "x" + std::to_string(QuantityStored.Value());
}

Routine ItemStorageSlot::StoreRoutine(StoreOffer offer) {
    RefreshCountEverywhere();
    ItemID = offer.item;
    if (storedobject || creating_) co_return;
    Isstoringgold = offer.gold;
    if (offer.item == ItemsHandler::kSeedPacket) SeedID = offer.seedID;
    if (offer.item == ItemsHandler::kPaintVial) cachedmaterialname = FixedString128(offer.paint.value_or(""));
    if (offer.item == ItemsHandler::kBoxedStructure) BoxxedID = offer.structureID;
    co_await PutUpDisplay(offer.item, offer, true);
}

Routine ItemStorageSlot::PaintRoutine(StoreOffer offer) {
    ItemsHandler* items = ItemsHandler::Instance();
    ItemID = offer.item;
    if (!items || !items->IsItem(ItemsHandler::kPaintVial)) co_return;
    GameObject* vial = device().Instantiate(
        items->ItemPrefabs[ItemsHandler::kPaintVial],
        PaintOutput ? PaintOutput->transform().Position() : transform().Position(), Quaternion::Identity());
    if (!vial) co_return;
    if (Networked()) {
        if (auto* identity = vial->GetComponent<NetworkObject>()) identity->Spawn();
    } else {
        MakeLocal(*vial);
    }
    Ref<GameObject> kept = vial;
    co_await NextFrame();
    if (!kept) co_return;
    if (PaintOutput) kept->transform().SetPosition(PaintOutput->transform().Position());
    std::string paint;
    PlayerHandler* player = PlayerHandler::Instance();
    if (offer.gold && player && player->GoldWallMaterial)
        paint = player->GoldWallMaterial->name;
    else if (items->IsItem(offer.item) && items->ItemColor[size_t(offer.item)])
        paint = items->ItemColor[size_t(offer.item)]->name;
    if (auto* script = kept->GetComponent<PaintVialScript>())
        script->colormaterialname.Set(FixedString128(paint));
}

void ItemStorageSlot::Configure(GameObject& display, const StoreOffer& kind) {
    if (auto* gold = display.GetComponent<GoldenFruitHandler>()) {
        gold->SetGold(kind.gold);
        if (auto* item = display.GetComponent<ItemScript>()) item->Isgold = kind.gold;
        gold->CheckForGold();
    }
    if (kind.item == ItemsHandler::kBoxedStructure)
        if (auto* box = display.GetComponent<BoxxedStructureScript>()) {
            box->StructureID.Set(kind.structureID);
            box->reapplyImage();
        }
    if (kind.item == ItemsHandler::kPaintVial)
        if (auto* vial = display.GetComponent<PaintVialScript>()) {
            FixedString128 previous = vial->colormaterialname;
            vial->colormaterialname.Set(FixedString128(kind.paint.value_or("")));
            vial->Reapply(previous, vial->colormaterialname);
        }
    if (kind.item == ItemsHandler::kSeedPacket)
        if (auto* seed = display.GetComponent<SeedPacketScript>()) {
            int previous = seed->seedfruitID;
            seed->seedfruitID.Set(kind.seedID);
            seed->Reapply(previous, kind.seedID);
        }
}

Routine ItemStorageSlot::PutUpDisplay(int item, StoreOffer kind, bool extraWait) {
    ItemsHandler* items = ItemsHandler::Instance();
    if (!items || !items->IsItem(item)) {
        device().GetLog().Warning("Storage slot holds unknown item " + std::to_string(item));
        co_return;
    }
    creating_ = true;
    kind.item = item;
    GameObject* display = device().Instantiate(items->ItemPrefabs[size_t(item)], transform().Position(),
                                               Quaternion::Identity());
    if (!display) {
        creating_ = false;
        co_return;
    }
    storedobject = display;
    Ref<GameObject> kept = display;
    if (Networked()) {
        if (auto* identity = display->GetComponent<NetworkObject>()) {
            identity->Spawn();
            startFollowingServerRpc(identity->NetworkObjectId());
        }
    } else {
        MakeLocal(*display);
    }
    co_await NextFrame();
    if (!kept) {
        creating_ = false;
        co_return;
    }
    // Display items come back from the slot's own fields, never as saved objects of their own.
    kept->SetTag("Untagged");
    Configure(*kept, kind);
    if (auto* body = kept->GetComponent<Rigidbody>()) body->SetIsKinematic(true);
    for (auto* collider : kept->GetComponents<Collider>())
        collider->SetIsTrigger(true);
    if (extraWait) co_await NextFrame();
    creating_ = false;
    if (!kept) co_return;
    Transform* parent = transform().Parent() ? transform().Parent() : &transform();
    auto* identity = kept->GetComponent<NetworkObject>();
    if (!identity || !identity->IsSpawned()) kept->transform().SetParent(parent, true);
    Vector3 at =
        ItemStorageSlotLocation ? ItemStorageSlotLocation->transform().Position() : transform().Position();
    kept->transform().SetPosition(at);
}

void ItemStorageSlot::StartFollowingProcessServerRpc(uint64_t itemid) {
    Follow(itemid);
    endFollowingClientRpc(itemid);
}

void ItemStorageSlot::EndFollowingToObjectClientRpc(uint64_t itemid) {
    Follow(itemid);
}

void ItemStorageSlot::Follow(uint64_t itemid) {
    NetModule* net = device().GetModule<NetModule>();
    NetworkManager* m = net ? net->Manager() : nullptr;
    NetworkObject* o = m ? m->FindSpawnedObject(itemid) : nullptr;
    if (!o) return;
    GameObject& g = o->gameObject();
    auto* follow = g.GetComponent<HeldItemFollow>();
    if (!follow) follow = g.AddComponent<HeldItemFollow>();
    follow->StorageItem = true;
    follow->intendedposition = &gameObject();
    if (auto* t = g.GetComponent<NetworkTransform>()) t->SetEnabled(false);
    if (!Authority()) storedobject = &g;
}

void ItemStorageSlot::OnNetworkSpawn() {
    finishedStarting_ = false;
    quantityListener_ =
        QuantityStored.OnValueChanged([this](const int&, const int&) { UpdateLocalQuantity(); });
    if (Networked()) multiplayerLoadServerRpc();
}

void ItemStorageSlot::OnNetworkDespawn() {
    QuantityStored.RemoveOnValueChanged(quantityListener_);
}

void ItemStorageSlot::OnFirstFrame() {
    if (Networked()) {
        UpdateLocalQuantity();
        return;
    }
    if (Transform* parent = transform().Parent()) MakeLocal(parent->gameObject());
    if (auto* identity = GetComponent<NetworkObject>(); identity && !identity->IsSpawned())
        gameObject().RemoveComponent(identity);
    UpdateLocalQuantity();
    if (QuantityStored != 0) StartRoutine(PutUpDisplay(ItemID, StoredKind(), false));
    finishedStarting_ = true;
}

void ItemStorageSlot::multiplayerloadServerRpc() {
    StartRoutine(LoadRoutine());
}

Routine ItemStorageSlot::LoadRoutine() {
    co_await NextFrame();
    UpdateLocalQuantity();
    RefreshCountEverywhere();
    if (QuantityStored != 0) instantiateToServerServerRpc();
    co_await NextFrame();
    while (creating_)
        co_await NextFrame();
    finishedStarting_ = true;
}

void ItemStorageSlot::instantiatetoservercoroutineServerRpc() {
    if (storedobject || creating_ || QuantityStored == 0) return;
    StartRoutine(PutUpDisplay(ItemID, StoredKind(), false));
}

void ItemStorageSlot::OnPhysicsTick() {
    if (Authority()) updateslotinfoServerRpc();
}

void ItemStorageSlot::updateslotinfoServerRpc() {
    if (QuantityStored != 0 && !storedobject && !creating_ && finishedStarting_)
        StartRoutine(RestockRoutine());
}

Routine ItemStorageSlot::RestockRoutine() {
    if (QuantityStored == 0 || storedobject || creating_ || !finishedStarting_) co_return;
    QuantityStored = QuantityStored - 1;
    RefreshCountEverywhere();
    if (QuantityStored == 0 || storedobject) {
        Isstoringgold = false;
        co_return;
    }
    co_await PutUpDisplay(ItemID, StoredKind(), true);
}

void ItemStorageSlot::OnFrame() {
    if (!SpinPlacedItem || !storedobject) return;
    float step = float(kSpinDegreesPerSecond) * device().GetTime().deltaTime;
    Transform& t = storedobject->transform();
    t.SetRotation(t.Rotation() * Quaternion::Euler(0, step, 0));
}

} // namespace bramble
