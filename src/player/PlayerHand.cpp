// The hand of the local player: pickup, carry, drop and delete, and their network forms.
#include "player/PlayerHand.h"
#include "player/TutorialSteps.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Text.h"
#include "farming/BoxxedStructureScript.h"
#include "farming/CallSender.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/HeldItemFollow.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "player/FetchCorrectPlayer.h"
#include "player/HandItems.h"
#include "player/PlayerHandler.h"
#include "session/Session.h"

namespace bramble {

namespace {

// Accepts a reference that is not set, so a missing button is passed over.
void Show(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

} // namespace

PlayerHandler* PlayerHand::Player() const {
    return GetComponent<PlayerHandler>();
}

// Without a PlayerHandler beside it, the hand counts as not owned, and the actions that ask for
// ownership do nothing.
bool PlayerHand::OwnedHere() const {
    PlayerHandler* player = Player();
    return player && player->OwnedHere();
}

// Paint goes over the network as a material name; CacheAttributes turns a name back into a
// material.
std::optional<std::string> PlayerHand::CachedPaintName() const {
    if (!CachedPaintColor) return std::nullopt;
    return CachedPaintColor->name;
}

// Built from the cached values. The structure, seed and paint may be left over from earlier items,
// because CacheAttributes changes each of them only for its own kind of item. They mean something
// only together with the matching item number.
ItemAttributes PlayerHand::HeldItem() const {
    return ItemAttributes{EquippedItem, cachedStructureID, cachedSeedID, cachedIsGold, CachedPaintName()};
}

ItemHand::GoldLooks PlayerHand::Gold() const {
    return GoldLooks{GoldFruitMaterial, GoldWallMaterial, GoldFruitOutlineColor};
}

HandItems::Buttons PlayerHand::Buttons() const {
    return {ExitDropButton.Get(), OpenButton.Get(), EatButton.Get(), UseButton.Get(), SubmarineRemoteButtons.Get()};
}

// The build zone counts only on a device that owns the world, the same condition OpenBox sets
// before it opens anything.
void PlayerHand::ShowHandButtons(int itemID) {
    PlayerHandler* player = Player();
    Buttons().ShowFor(itemID, player && player->inBuildZone && Session::Of(device()).OwnsTheWorld());
}

// Dropping and leaving a vehicle share one button, and DropItem decides by IsDriving which of the
// two happens. Hiding it also puts the drop label back for the next item. The label is searched
// for among inactive children too, since the button may be hidden at this moment.
void PlayerHand::ShowDrivingExit(bool shown) {
    if (!ExitDropButton) return;
    if (Text* label = ExitDropButton->GetComponentInChildren<Text>(true))
        label->text = shown ? kExitLabel : kDropLabel;
    Show(ExitDropButton, shown);
}

// Fills the hand on this device only: cached values, buttons, animation and EquippedItem. In a
// network game it runs before the host has answered, and EmptyIfMine takes it back on a refusal.
void PlayerHand::CacheAttributes(const ItemAttributes& item) {
    cachedIsGold = item.isGold;
    if (item.itemID == ItemsHandler::kBoxedStructure) cachedStructureID = item.structureID;
    if (item.itemID == ItemsHandler::kSeedPacket) cachedSeedID = item.seedID;
    if (item.itemID == ItemsHandler::kPaintVial) {
        auto* render = device().GetModule<RenderModule>();
        // A vial without a paint name, or with no render module to look it up in, clears the
        // colour instead of keeping the last one.
        CachedPaintColor = render && item.paint ? render->Materials().Get(*item.paint) : nullptr;
    }
    ShowHandButtons(item.itemID);
    if (PlayerHandler* player = Player(); player && player->PlayerAnimator)
        player->PlayerAnimator->SetBool("IsHolding", true);
    EquippedItem = item.itemID;
}

// Packs the loose values of a pickup into ItemAttributes and leaves all checks to the other
// overload.
void PlayerHand::PickUpItem(int32_t itemID, int32_t StructureID, std::optional<std::string> paintmaterialname,
                            bool isGold) {
    PickUpItem(ItemAttributes::FromPickup(itemID, StructureID, std::move(paintmaterialname), isGold));
}

// Nothing changes unless both checks pass. In a network game the hand fills at once and the host
// makes the carried model; in a single-player game the model is made here and replaces the old
// one.
void PlayerHand::PickUpItem(const ItemAttributes& item) {
    if (!ItemsHandler::Accept(device(), item.itemID, "a pickup") || !HandItems::PaintNameFits(device(), item.paint))
        return;
    if (Session::Of(device()).IsMultiplayer()) {
        if (!OwnedHere()) return;
        CacheAttributes(item);
        // The seed and the paint are read from the cache, so CacheAttributes has to come first.
        spawnHeldItemServerRpc(item.itemID, item.Second(), item.isGold, int32_t(cachedSeedID),
                               CachedPaintName());
        AdvanceTutorial(item.itemID);
        return;
    }
    CacheAttributes(item);
    AdvanceTutorial(item.itemID);
    if (helditem) device().Destroy(helditem.Get());
    ItemAttributes carried = HeldItem();
    // HeldItem brings the cached paint, which can come from an earlier vial, so the paint of this
    // very item is put in its place.
    carried.paint = item.paint;
    GameObject* model = HandItems::CreateCarriedModel(device(), transform(), carried);
    if (!model) return;
    helditem = model;
    StartRoutine(EquipLocally(model));
}

void PlayerHand::AdvanceTutorial(int32_t itemID) {
    // The tutorial's fruit step: anything but the truck's box counts as found. It is this
    // device's own tutorial, so only this device's pickups advance it.
    HandItems::AdvanceTutorial(device().GetInstance<TutorialSteps>(), itemID);
}

// Puts the model into the slot one frame after it was made. By then another pickup may have
// destroyed it, which is why it is tested after the wait. Without a slot object it hangs on the
// player itself.
Routine PlayerHand::EquipLocally(Ref<GameObject> model) {
    co_await NextFrame();
    if (!model) co_return;
    Transform* anchor = InventorySlotLocation ? &InventorySlotLocation->transform() : &transform();
    model->transform().SetParent(anchor, false);
    model->transform().SetLocalPosition(inventoryslotvector);
    model->transform().SetLocalRotation(Quaternion::Euler(90, 0, 0));
}

void PlayerHand::SpawnHeldItemServerRpc(int32_t itemID, int32_t StructureID, bool isGold, int32_t seedid,
                                        std::optional<std::string> PaintColorName, ServerRpcParams params) {
    CallSender sender(*this, params.SenderClientId);
    // The sender is checked before anything else, and one that is turned down gets no answer from
    // here.
    if (!sender.Owns("SpawnHeldItemServerRpc")) return;
    // Items from world objects come through a claim the host checks against the object. What
    // arrives here was bought or came out of the sender's own crate: money and opened crates are
    // kept per device, so the host can check only that the item and its seed exist.
    if (!ItemsHandler::Accept(device(), itemID, "SpawnHeldItemServerRpc") ||
        !HandItems::PaintNameFits(device(), PaintColorName) ||
        (itemID == ItemsHandler::kSeedPacket && !ItemsHandler::Accept(device(), seedid, "a carried seed packet"))) {
        // The sender's device filled its hand before asking, so a refusal must be sent, or it
        // would go on showing an item the host does not carry.
        pickupRefusedClientRpc(params.SenderClientId);
        return;
    }
    CarryForSender(ItemAttributes{itemID, StructureID, seedid, isGold, std::move(PaintColorName)},
                   params.SenderClientId);
}

// Makes the host's model for an item and gives it to the sender. Both ways of claiming a world
// item and SpawnHeldItemServerRpc end here. The item number must have passed ItemsHandler::Accept
// before, because it is used directly as an index into ItemModels.
void PlayerHand::CarryForSender(const ItemAttributes& item, uint64_t senderClientId) {
    // A model left over from an earlier pickup would float forever: one hand, one model.
    if (CurrentlyHeldObject)
        if (auto* old = CurrentlyHeldObject->GetComponent<NetworkObject>(); old && old->IsSpawned())
            old->Despawn(true);
    ItemsHandler& items = *ItemsHandler::Instance();
    GameObject* model = device().Instantiate(items.ItemModels[size_t(item.itemID)], transform().Position(),
                                             transform().Rotation());
    if (!model) return;
    auto* identity = model->GetComponent<NetworkObject>();
    if (!identity) {
        device().GetLog().Error(
            Str("[ITEMS] the carried model of item ", item.itemID, " is not a network object"));
        // Without a NetworkObject the model could not be spawned for the other devices, so the
        // host's copy is removed and the hand's record stays unchanged.
        device().Destroy(model);
        return;
    }
    // The attributes go onto the model before it is spawned; the gold check, redraw, rotation and
    // following come after.
    item.ApplyTo(*model, false);
    identity->SpawnWithOwnership(senderClientId);
    if (auto* gold = model->GetComponent<GoldenFruitHandler>()) gold->CheckForGold();
    ItemAttributes::Redraw(*model);
    model->transform().SetLocalRotation(HandItems::PickupRotation(item.itemID));
    if (auto* follow = model->GetComponent<HeldItemFollow>()) follow->Follow(InventorySlotLocation.Get());
    // The host's own record of what this hand holds. Later drops and CarriedOnHost read it, not
    // the values a client sends, so it has to change together with the model.
    hostHeld_ = item;
    CurrentlyHeldObject = model;
    // The Follow call above reached only the host's copy. This one lets the other devices attach
    // theirs, which they find by the network id.
    addHeldItemFollowClientRpc(identity->NetworkObjectId(), senderClientId);
}

// Only the host's own call changes the held object, and an unknown id then clears it. A visitor
// changes nothing: naming the current model passes quietly and anything else is refused.
void PlayerHand::SetHeldObjectServerRpc(uint64_t networkObjectId, ServerRpcParams params) {
    NetworkManager* m = GetNetworkManager();
    NetworkObject* o = m ? m->FindSpawnedObject(networkObjectId) : nullptr;
    CallSender sender(*this, params.SenderClientId);
    if (!sender.IsHost()) {
        // The host sets the model when it spawns it; a visitor may only name that one again.
        if (!o || &o->gameObject() != CurrentlyHeldObject.Get())
            sender.Refuse("SetHeldObjectServerRpc", "the object is not the model the host put in this hand");
        return;
    }
    CurrentlyHeldObject = o ? &o->gameObject() : nullptr;
}

void PlayerHand::AddHeldItemFollowClientRpc(uint64_t netId, uint64_t) {
    NetworkManager* m = GetNetworkManager();
    NetworkObject* o = m ? m->FindSpawnedObject(netId) : nullptr;
    // An id this device does not know is skipped.
    if (!o) return;
    if (auto* follow = o->gameObject().GetComponent<HeldItemFollow>())
        follow->Follow(InventorySlotLocation.Get());
}

// Sends the follow call for a model that is already spawned, in the name of the client that owns
// this player.
void PlayerHand::AnnounceCarried(uint64_t modelNetworkObjectId) {
    addHeldItemFollowClientRpc(modelNetworkObjectId, OwnerClientId());
}

void PlayerHand::EquipItemServerRpc(uint64_t heldItemId, Vector3) {
    if (NetworkManager* m = GetNetworkManager()) (void)m->FindSpawnedObject(heldItemId);
}

// Leaves a vehicle when driving, otherwise puts the held item into the world. In a network game
// the device clears its hand at once and the host creates the dropped item; in a single-player
// game both happen here.
void PlayerHand::DropItem() {
    // While driving this is the exit button.
    if (PlayerHandler* player = Player(); player && player->IsDriving) {
        player->ExitVehicle();
        return;
    }
    if (Session::Of(device()).IsMultiplayer()) {
        if (!OwnedHere() || EquippedItem == kEmptyHand) return;
        // Sent before EquippedItem is cleared, because the request carries the item number.
        requestDropServerRpc(int32_t(EquippedItem), cachedIsGold, int32_t(cachedSeedID),
                             int32_t(cachedStructureID), CachedPaintName());
        UpdateLocalUIDrop();
        EquippedItem = kEmptyHand;
        return;
    }
    // An empty hand or an item that is not accepted creates nothing, but buttons and animation are
    // still reset.
    if (EquippedItem == kEmptyHand || !ItemsHandler::Accept(device(), EquippedItem, "a drop")) {
        UpdateLocalUIDrop();
        EquippedItem = kEmptyHand;
        return;
    }
    // The item is built from the cached values, so it must be made before the gold flag and
    // EquippedItem are cleared below.
    HandItems::CreateDroppedItem(device(), transform(), HeldItem(), false);
    cachedIsGold = false;
    EquippedItem = kEmptyHand;
    if (helditem) device().Destroy(helditem.Get());
    UpdateLocalUIDrop();
}

// Takes the model away but leaves hostHeld_ alone. RequestDropServerRpc still needs that record
// afterwards; EmptyOnHost clears both.
void PlayerHand::RemoveCarriedModel() {
    if (!CurrentlyHeldObject) return;
    DespawnOrDestroy(*CurrentlyHeldObject);
    CurrentlyHeldObject = nullptr;
}

void PlayerHand::RequestDropServerRpc(int32_t CurrentlyEquippedItemClient, bool, int32_t, int32_t,
                                      std::optional<std::string>, ServerRpcParams params) {
    if (!CallSender(*this, params.SenderClientId).Owns("RequestDropServerRpc")) return;
    // The model is removed by the first request, so a repeated one ends here and the item is not
    // dropped twice.
    if (!CurrentlyHeldObject) return;
    RemoveCarriedModel();
    // The host drops what it put into the hand, not what the request claims.
    ItemAttributes held = std::exchange(hostHeld_, ItemAttributes{});
    // A difference is only logged. If the request names item 5 and the record says 7, item 7 is
    // dropped.
    if (held.itemID != CurrentlyEquippedItemClient)
        device().GetLog().Warning(Str("[ITEMS] drop request names item ", CurrentlyEquippedItemClient,
                                      " but the player carries item ", held.itemID));
    if (!ItemsHandler::Accept(device(), held.itemID, "RequestDropServerRpc")) return;
    GameObject* item = HandItems::CreateDroppedItem(device(), transform(), held, true);
    if (!item) return;
    if (item->GetComponent<GoldenFruitHandler>()) disableCachedGoldClientRpc();
    // The gold check follows the spawn, the same order as in CarryForSender.
    if (auto* identity = item->GetComponent<NetworkObject>()) identity->Spawn();
    if (auto* gold = item->GetComponent<GoldenFruitHandler>()) gold->CheckForGold();
}

void PlayerHand::DisableCachedGoldClientRpc() {
    cachedIsGold = false;
}

// Resets only the animation and the buttons. Callers set EquippedItem themselves.
void PlayerHand::UpdateLocalUIDrop() {
    if (PlayerHandler* player = Player(); player && player->PlayerAnimator)
        player->PlayerAnimator->SetBool("IsHolding", false);
    Buttons().Hide();
}

// Empties the hand without putting anything into the world, unlike DropItem. In a network game the
// model is the host's to remove, so the owning device asks for it.
void PlayerHand::DeleteItem() {
    EquippedItem = kEmptyHand;
    UpdateLocalUIDrop();
    if (Session::Of(device()).IsMultiplayer()) {
        if (OwnedHere()) destroyHeldItemServerRpc();
    } else if (helditem) {
        device().Destroy(helditem.Get());
    }
}

void PlayerHand::DestroyHeldItemServerRpc(ServerRpcParams params) {
    if (CallSender(*this, params.SenderClientId).Owns("DestroyHeldItemServerRpc")) EmptyOnHost();
}

// Record and model go together, so that CarriedOnHost and a later drop find an empty hand.
void PlayerHand::EmptyOnHost() {
    hostHeld_ = ItemAttributes{};
    RemoveCarriedModel();
}

// The network form of picking up an item that lies in the world. Only its id goes to the host,
// which reads the attributes from the object itself.
void PlayerHand::ClaimWorldItem(uint64_t itemNetworkObjectId, const ItemAttributes& item) {
    if (!ItemsHandler::Accept(device(), item.itemID, "a pickup") || !HandItems::PaintNameFits(device(), item.paint))
        return;
    if (!OwnedHere()) return;
    // The hand fills at once; the host's answer brings the carried model or takes it back.
    CacheAttributes(item);
    claimAndCarryServerRpc(itemNetworkObjectId);
}

// Gives null for an id that is gone and also for an object without an ItemScript, so a claim
// cannot take away some other spawned object.
NetworkObject* PlayerHand::WorldItem(uint64_t itemNetworkObjectId) const {
    NetworkManager* m = GetNetworkManager();
    NetworkObject* o = m ? m->FindSpawnedObject(itemNetworkObjectId) : nullptr;
    return o && o->gameObject().GetComponent<ItemScript>() ? o : nullptr;
}

// Turns a world item into a carried one in a single call. When two players claim the same item,
// the first call despawns it, the second no longer finds it, and that sender's hand is emptied
// again.
void PlayerHand::ClaimAndCarryServerRpc(uint64_t itemNetworkObjectId, ServerRpcParams params) {
    CallSender sender(*this, params.SenderClientId);
    if (!sender.Owns("ClaimAndCarryServerRpc")) return;
    NetworkObject* o = WorldItem(itemNetworkObjectId);
    if (!o) {
        device().GetLog().Info(Str("[ITEMS] client ", params.SenderClientId, " claimed world item ",
                                   itemNetworkObjectId, " after it was gone; the pickup is refused"));
        pickupRefusedClientRpc(params.SenderClientId);
        return;
    }
    if (!sender.MayTake(o->gameObject(), "ClaimAndCarryServerRpc")) {
        pickupRefusedClientRpc(params.SenderClientId);
        return;
    }
    // The host carries what the world item is, not what the claim might say of it.
    ItemAttributes item = ItemAttributes::ReadFrom(o->gameObject());
    // The attributes were read just before, as the object goes away with this call. It comes
    // before the carried model is made, so the item does not lie in the world and in a hand at
    // once.
    o->Despawn(true);
    if (!ItemsHandler::Accept(device(), item.itemID, "ClaimAndCarryServerRpc")) {
        pickupRefusedClientRpc(params.SenderClientId);
        return;
    }
    CarryForSender(item, params.SenderClientId);
}

// The claim for a pickup whose carried model already exists. A failed claim therefore has to
// remove that model on the host as well as empty the sender's hand.
void PlayerHand::ClaimWorldItemServerRpc(uint64_t itemNetworkObjectId, ServerRpcParams params) {
    CallSender sender(*this, params.SenderClientId);
    if (!sender.Owns("ClaimWorldItemServerRpc")) return;
    NetworkObject* o = WorldItem(itemNetworkObjectId);
    if (!o) {
        // Someone else took it first: undo the carried model this pickup just made.
        device().GetLog().Info(Str("[ITEMS] client ", params.SenderClientId, " took world item ",
                                   itemNetworkObjectId, " after it was gone; its pickup is undone"));
    }
    if (!o || !sender.MayTake(o->gameObject(), "ClaimWorldItemServerRpc")) {
        EmptyOnHost();
        pickupRefusedClientRpc(params.SenderClientId);
        return;
    }
    // The model came first, made from what the sender said; the hand holds what the item is.
    ItemAttributes item = ItemAttributes::ReadFrom(o->gameObject());
    o->Despawn(true);
    // If the record already equals the world item, the existing model stays. Otherwise
    // CarryForSender replaces it with one made from the real attributes.
    if (item != hostHeld_ && ItemsHandler::Accept(device(), item.itemID, "ClaimWorldItemServerRpc"))
        CarryForSender(item, params.SenderClientId);
}

// The calls that lead here carry the id of the client they are meant for. Only that client's
// device acts, and only on the player it owns; on other copies the hand stays as it is.
void PlayerHand::EmptyIfMine(uint64_t clientId) {
    NetworkManager* m = GetNetworkManager();
    if (!OwnedHere() || !m || m->LocalClientId() != clientId) return;
    EquippedItem = kEmptyHand;
    UpdateLocalUIDrop();
}

void PlayerHand::PickupRefusedClientRpc(uint64_t clientId) {
    EmptyIfMine(clientId);
}

// The counterpart to CarriedItemUsed: the host has emptied the hand, and the device follows.
void PlayerHand::HandEmptiedClientRpc(uint64_t clientId) {
    EmptyIfMine(clientId);
}

// Without a model the answer is an empty item, even if hostHeld_ still holds something, for
// instance after the model was destroyed elsewhere.
ItemAttributes PlayerHand::CarriedOnHost() const {
    return CurrentlyHeldObject ? hostHeld_ : ItemAttributes{};
}

// For the host, when the carried item has been used up. Without the message the owner's device
// would keep its buttons and EquippedItem for an item that is gone.
void PlayerHand::CarriedItemUsed() {
    EmptyOnHost();
    handEmptiedClientRpc(OwnerClientId());
}

void PlayerHand::OpenBox() {
    if (EquippedItem != ItemsHandler::kBoxedStructure || !Session::Of(device()).OwnsTheWorld()) return;
    // A single-player game keeps its model in helditem, a network game in CurrentlyHeldObject. The
    // number on the box itself goes before the cached one, and it must be read before DeleteItem
    // removes the box.
    GameObject* box = helditem ? helditem.Get() : CurrentlyHeldObject.Get();
    int structure = cachedStructureID;
    if (box)
        if (auto* script = box->GetComponent<BoxxedStructureScript>()) structure = script->StructureID;
    if (enterBuildModeWith) enterBuildModeWith(structure);
    DeleteItem();
}

// Passes the button on to FetchCorrectPlayer and does nothing when there is none.
void PlayerHand::SpawnSubmarine() {
    if (auto* fetcher = FetchCorrectPlayer::Instance()) fetcher->CallSubmarine();
}

// In a network game the host brings the one shared key, and a visitor asks it to. In a
// single-player game each call makes a new key on this device.
void PlayerHand::SummonKey() {
    Session& session = Session::Of(device());
    if (session.IsMultiplayer()) {
        // The key is the host's network object: moved on a visitor's device alone it would stay
        // where it lay for everyone else.
        if (session.OwnsTheWorld())
            BringKey();
        else if (OwnedHere())
            summonKeyServerRpc();
        return;
    }
    FetchCorrectPlayer* fetcher = FetchCorrectPlayer::Instance();
    ItemsHandler* items = ItemsHandler::Instance();
    if (!items || !items->IsItem(ItemsHandler::kKey)) return;
    GameObject* key = device().Instantiate(items->ItemPrefabs[ItemsHandler::kKey]);
    if (!key) return;
    MakeLocal(*key);
    // Without a spawn point the key stays where Instantiate put it.
    if (fetcher && fetcher->KeySpawnpoint) key->transform().SetPosition(fetcher->KeySpawnpoint->transform().Position());
}

void PlayerHand::SummonKeyServerRpc() {
    // Asked again on the receiving side, since BringKey moves and spawns objects that belong to
    // the owner of the world.
    if (Session::Of(device()).OwnsTheWorld()) BringKey();
}

// Moves the existing key to the spawn point and creates one only when none is left. Without a
// spawn point nothing happens.
void PlayerHand::BringKey() {
    FetchCorrectPlayer* fetcher = FetchCorrectPlayer::Instance();
    if (!fetcher || !fetcher->KeySpawnpoint) return;
    // The first call takes the key that lies in the scene. A key spawned below is remembered here
    // as well, so the next call moves it instead of adding another.
    if (!Justspawnedprefab) Justspawnedprefab = fetcher->SceneKey;
    Vector3 at = fetcher->KeySpawnpoint->transform().Position();
    GameObject* key = Justspawnedprefab.Get();
    if (!key) {
        // The world's key was picked up and used: a golden sale still earns one.
        ItemsHandler* items = ItemsHandler::Instance();
        if (!items || !items->IsItem(ItemsHandler::kKey)) return;
        key = device().Instantiate(items->ItemPrefabs[ItemsHandler::kKey], at, Quaternion::Identity());
        if (!key) return;
        if (auto* identity = key->GetComponent<NetworkObject>()) identity->Spawn();
        Justspawnedprefab = key;
    }
    key->transform().SetPosition(at);
    // A key that was falling or rolling would otherwise carry its speed on from the spawn point.
    if (auto* body = key->GetComponent<Rigidbody>()) body->SetVelocity({});
}

} // namespace bramble
