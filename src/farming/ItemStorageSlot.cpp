/*
 * Keeps a count of one kind of item and shows a single model for it, or, as a paint machine,
 * answers a stored item with a paint vial. The host checks a store request against what the sender
 * really carries, raises the count and starts a routine that fills the slot's fields and puts up
 * the display. When the display is gone, the physics tick takes one off the count and shows the
 * next. storedobject and creating_ together prevent a second display, and finishedStarting_ holds
 * restocking back while the slot loads.
 */
#include "farming/ItemStorageSlot.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "farming/CallSender.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/HeldItemFollow.h"
#include "farming/ItemHand.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"

namespace bramble {

ItemAttributes ItemStorageSlot::StoredKind() const {
    // The slot's name field cannot be absent, so an empty name stands for no paint and becomes
    // nullopt here.
    return ItemAttributes{ItemID, BoxxedID, SeedID, Isstoringgold,
                          cachedmaterialname.Value().View().empty()
                              ? std::nullopt
                              : std::optional<std::string>(cachedmaterialname.Value().ToString())};
}

bool ItemStorageSlot::Accepts(const ItemAttributes& o) const {
    if (o.Empty()) return false;
    // A paint machine ignores what it already holds and whether the item is golden; it needs only
    // a colour material for that item number.
    if (IsPaintMachine) {
        ItemsHandler* items = ItemsHandler::Instance();
        return items && items->IsItem(o.itemID) && size_t(o.itemID) < items->ItemColor.size() &&
               items->ItemColor[size_t(o.itemID)] != nullptr;
    }
    const int vial = ItemsHandler::kPaintVial, boxed = ItemsHandler::kBoxedStructure,
              seed = ItemsHandler::kSeedPacket;
    bool empty = QuantityStored == 0;
    // A filled slot does not mix golden and plain items: one holding 3 golden fruits refuses a
    // plain one of the same kind. Vials in an infinite slot are exempt and are compared by paint
    // name further down.
    if (!empty && o.isGold != Isstoringgold && !(o.itemID == vial && IsInfiniteSize)) return false;
    if (o.itemID == boxed && ItemID == boxed && o.structureID == BoxxedID && IsInfiniteSize) return true;
    if (empty) return true;
    std::string stored = cachedmaterialname.Value().ToString();
    if (o.itemID == vial && ItemID == vial && o.paint.value_or("") == stored && IsInfiniteSize) return true;
    if (o.itemID == seed && ItemID == seed && o.seedID == SeedID && IsInfiniteSize) return true;
    // These kinds get this far only when their structure, paint or seed differs from the stored
    // one or the slot is not infinite, so an equal item number alone must not let them in.
    if (o.itemID == boxed || o.itemID == vial || o.itemID == seed) return false;
    if (o.itemID != ItemID) return false;
    if (o.isGold != Isstoringgold) return false;
    return IsInfiniteSize;
}

void ItemStorageSlot::StoreItemNetworked(const ItemAttributes& item) {
    storeItemServerRpc(item.itemID, item.isGold, item.structureID, item.seedID, item.paint);
}

void ItemStorageSlot::StoreItemServerRpc(int EquippedItem, bool, int, int, std::optional<std::string>,
                                         ServerRpcParams params) {
    // What is stored comes from the host's own record of the sender's hand. The item number in the
    // request serves only to log a mismatch: a request naming item 4 from a player who carries
    // item 7 offers item 7.
    CallSender sender(*this, params.SenderClientId);
    ItemHand* hand = sender.Hand();
    ItemAttributes held = hand ? hand->CarriedOnHost() : ItemAttributes{};
    if (held.Empty()) {
        device().GetLog().Warning(Str("[ITEMS] store request from client ", params.SenderClientId,
                                      " who carries nothing; refused"));
        return;
    }
    if (held.itemID != EquippedItem)
        device().GetLog().Warning(Str("[ITEMS] store request names item ", EquippedItem,
                                      " but the player carries item ", held.itemID));
    if (!sender.Reaches(gameObject(), "StoreItemServerRpc")) return;
    // The hand is emptied only after Store has accepted, so a refused item stays with its player.
    if (Store(held)) hand->CarriedItemUsed();
}

bool ItemStorageSlot::Store(const ItemAttributes& offer) {
    if (!HasAuthority()) return false;
    if (!ItemsHandler::Accept(device(), offer.itemID, "a storage slot store request")) return false;
    // A seed packet brings a second item number, its fruit, which has to pass the same check as
    // the packet.
    if (offer.itemID == ItemsHandler::kSeedPacket &&
        !ItemsHandler::Accept(device(), offer.seedID, "a storage slot seed packet"))
        return false;
    // Two users may store at nearly the same moment; each saw the slot as it was, so the rule is
    // applied again against the slot as it is now.
    if (!Accepts(offer)) {
        device().GetLog().Warning("Storage slot refused item " + std::to_string(offer.itemID) +
                                  ": it does not fit what the slot holds");
        return false;
    }
    // Raised before the routine starts, so the next offer already meets a filled slot and must
    // match its kind.
    QuantityStored = QuantityStored + 1;
    StartRoutine(IsPaintMachine ? PaintRoutine(offer) : StoreRoutine(offer));
    return true;
}

void ItemStorageSlot::RefreshCountEverywhere() {
    // A slot without a text has nothing to refresh and sends no call.
    if (!QuantityText) return;
    if (InNetworkGame() && IsSpawned())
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

Routine ItemStorageSlot::StoreRoutine(ItemAttributes offer) {
    RefreshCountEverywhere();
    ItemID = offer.itemID;
    // With a display up or in the making, the new item only adds to the count. The remaining
    // fields describe what is on show and are left alone.
    if (storedobject || creating_) co_return;
    Isstoringgold = offer.isGold;
    if (offer.itemID == ItemsHandler::kSeedPacket) SeedID = offer.seedID;
    if (offer.itemID == ItemsHandler::kPaintVial)
        cachedmaterialname = FixedString128(offer.paint.value_or(""));
    if (offer.itemID == ItemsHandler::kBoxedStructure) BoxxedID = offer.structureID;
    co_await PutUpDisplay(offer.itemID, offer, true);
}

Routine ItemStorageSlot::PaintRoutine(ItemAttributes offer) {
    ItemsHandler* items = ItemsHandler::Instance();
    ItemID = offer.itemID;
    if (!items || !items->IsItem(ItemsHandler::kPaintVial)) co_return;
    GameObject* vial = device().Instantiate(
        items->ItemPrefabs[ItemsHandler::kPaintVial],
        PaintOutput ? PaintOutput->transform().Position() : transform().Position(), Quaternion::Identity());
    if (!vial) co_return;
    if (InNetworkGame()) {
        if (auto* identity = vial->GetComponent<NetworkObject>()) identity->Spawn();
    } else {
        MakeLocal(*vial);
    }
    // The vial can be destroyed during the wait, so it is held through a Ref and tested again
    // afterwards.
    Ref<GameObject> kept = vial;
    co_await NextFrame();
    if (!kept) co_return;
    if (PaintOutput) kept->transform().SetPosition(PaintOutput->transform().Position());
    std::string paint;
    // The gold paint comes from the hand of this device's own player, whoever stored the item.
    // Without it, a golden item gives the ordinary paint of its kind.
    ItemHand* hand = ItemHand::Local(device());
    std::shared_ptr<Material> goldWall = hand ? hand->Gold().wall : nullptr;
    if (offer.isGold && goldWall)
        paint = goldWall->name;
    else if (items->IsItem(offer.itemID) && items->ItemColor[size_t(offer.itemID)])
        paint = items->ItemColor[size_t(offer.itemID)]->name;
    if (auto* script = kept->GetComponent<PaintVialScript>())
        script->colormaterialname.Set(FixedString128(paint));
}

void ItemStorageSlot::Configure(GameObject& display, const ItemAttributes& kind) {
    kind.ApplyTo(display, true);
    if (auto* gold = display.GetComponent<GoldenFruitHandler>()) {
        // The item script keeps a golden flag of its own, and ReadFrom prefers it. Left unset, a
        // golden display would be read as a plain item when it is picked up.
        if (auto* item = display.GetComponent<ItemScript>()) item->Isgold = kind.isGold;
        gold->CheckForGold();
    }
}

Routine ItemStorageSlot::PutUpDisplay(int item, ItemAttributes kind, bool extraWait) {
    ItemsHandler* items = ItemsHandler::Instance();
    if (!items || !items->IsItem(item)) {
        device().GetLog().Warning("Storage slot holds unknown item " + std::to_string(item));
        co_return;
    }
    // Set before the first wait, so that the physics tick and other routines start no second
    // display. Each exit below has to clear it, or the slot would never restock.
    creating_ = true;
    kind.itemID = item;
    GameObject* display = device().Instantiate(items->ItemPrefabs[size_t(item)], transform().Position(),
                                               Quaternion::Identity());
    if (!display) {
        creating_ = false;
        co_return;
    }
    // Has to be set before the follow request goes out, because StartFollowingProcessServerRpc
    // refuses an id that does not belong to storedobject.
    storedobject = display;
    Ref<GameObject> kept = display;
    if (InNetworkGame()) {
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
    // A kinematic body does not fall and trigger colliders do not block, so the display stays put
    // without pushing anything.
    if (auto* body = kept->GetComponent<Rigidbody>()) body->SetIsKinematic(true);
    for (auto* collider : kept->GetComponents<Collider>())
        collider->SetIsTrigger(true);
    if (extraWait) co_await NextFrame();
    // Cleared before the test below, so that a display destroyed during the wait can still be
    // replaced.
    creating_ = false;
    if (!kept) co_return;
    Transform* parent = transform().Parent() ? transform().Parent() : &transform();
    auto* identity = kept->GetComponent<NetworkObject>();
    // Only a display that is not spawned is attached to the parent; a spawned one is kept in place
    // by HeldItemFollow.
    if (!identity || !identity->IsSpawned()) kept->transform().SetParent(parent, true);
    Vector3 at =
        ItemStorageSlotLocation ? ItemStorageSlotLocation->transform().Position() : transform().Position();
    kept->transform().SetPosition(at);
}

void ItemStorageSlot::StartFollowingProcessServerRpc(uint64_t itemid, ServerRpcParams params) {
    // Only the slot's present display may be made to follow, so an id for another object, or one
    // arriving after the display is gone, is refused.
    NetworkObject* shown = storedobject ? storedobject->GetComponent<NetworkObject>() : nullptr;
    if (!shown || shown->NetworkObjectId() != itemid) {
        CallSender(*this, params.SenderClientId)
            .Refuse("StartFollowingProcessServerRpc", "the object is not this slot's display item");
        return;
    }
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
    // An id that matches no spawned object on this device is ignored.
    if (!o) return;
    GameObject& g = o->gameObject();
    auto* follow = g.GetComponent<HeldItemFollow>();
    if (!follow) follow = g.AddComponent<HeldItemFollow>();
    follow->StorageItem = true;
    follow->intendedposition = &gameObject();
    if (auto* t = g.GetComponent<NetworkTransform>()) t->SetEnabled(false);
    // A device without authority learns of the display here; with authority, PutUpDisplay has
    // already set it.
    if (!HasAuthority()) storedobject = &g;
}

void ItemStorageSlot::OnNetworkSpawn() {
    finishedStarting_ = false;
    // Kept so that OnNetworkDespawn can remove exactly this listener.
    quantityListener_ =
        QuantityStored.OnValueChanged([this](const int&, const int&) { UpdateLocalQuantity(); });
    if (InNetworkGame()) multiplayerLoadServerRpc();
}

void ItemStorageSlot::OnNetworkDespawn() {
    QuantityStored.RemoveOnValueChanged(quantityListener_);
}

void ItemStorageSlot::OnFirstFrame() {
    // In a network game the display is left to the load request sent on spawning; the rest of this
    // method serves a game played alone.
    if (InNetworkGame()) {
        UpdateLocalQuantity();
        return;
    }
    if (Transform* parent = transform().Parent()) MakeLocal(parent->gameObject());
    if (auto* identity = GetComponent<NetworkObject>(); identity && !identity->IsSpawned())
        gameObject().RemoveComponent(identity);
    UpdateLocalQuantity();
    // Putting the display back leaves the count alone, since the item on show is already included
    // in it.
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
    // Until now the restock check has kept off. Otherwise a loaded slot of 3 whose display is not
    // up yet would look like one whose display was taken, and would drop to 2.
    finishedStarting_ = true;
}

void ItemStorageSlot::instantiatetoservercoroutineServerRpc() {
    // A load request can arrive while a display is already up or being made; a second one must not
    // follow.
    if (storedobject || creating_ || QuantityStored == 0) return;
    StartRoutine(PutUpDisplay(ItemID, StoredKind(), false));
}

void ItemStorageSlot::OnPhysicsTick() {
    if (HasAuthority()) updateslotinfoServerRpc();
}

void ItemStorageSlot::updateslotinfoServerRpc() {
    if (QuantityStored != 0 && !storedobject && !creating_ && finishedStarting_)
        StartRoutine(RestockRoutine());
}

Routine ItemStorageSlot::RestockRoutine() {
    if (QuantityStored == 0 || storedobject || creating_ || !finishedStarting_) co_return;
    // The count includes the item on show, so its removal is booked here. From 3 it falls to 2 and
    // a new display goes up; from 1 it falls to 0 and the slot stays bare.
    QuantityStored = QuantityStored - 1;
    RefreshCountEverywhere();
    if (QuantityStored == 0 || storedobject) {
        // ItemID keeps its old value, which does no harm because Accepts judges an empty slot by
        // the count alone.
        Isstoringgold = false;
        co_return;
    }
    co_await PutUpDisplay(ItemID, StoredKind(), true);
}

void ItemStorageSlot::OnFrame() {
    if (!SpinPlacedItem || !storedobject) return;
    // Scaled by the frame time to keep the speed independent of the frame rate: a frame of 0.02
    // seconds turns the item by a fiftieth of kSpinDegreesPerSecond.
    float step = float(kSpinDegreesPerSecond) * device().GetTime().deltaTime;
    Transform& t = storedobject->transform();
    t.SetRotation(t.Rotation() * Quaternion::Euler(0, step, 0));
}

} // namespace bramble
