/*
 * Holds the item steps that player code shares: making the carried model or the dropped item,
 * advancing the tutorial and choosing buttons. Both creators instantiate a template by item ID,
 * then apply the item's attributes to it, and return null when no object was made. A carried model
 * is always made local, a dropped item only when it is not networked.
 */
#include "player/HandItems.h"
#include "engine/core/Transform.h"
#include "engine/net/NetworkLifetime.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "player/TutorialSteps.h"

namespace bramble::HandItems {

namespace {
constexpr float kDropHeight = 1.5f;

// Accepts null, so a player that lacks some of the buttons needs no checks of its own.
void Show(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}
} // namespace

Quaternion PickupRotation(int itemID) {
    return itemID == ItemsHandler::kTurnedInHand ? Quaternion::Euler(0, 0, -90) : Quaternion::Euler(90, 0, 0);
}

// No paint counts as fitting, and so does a name of exactly the limit. The size is in bytes, so a
// UTF-8 name with accented letters reaches it with fewer characters.
bool PaintNameFits(Device& d, const std::optional<std::string>& paint) {
    if (!paint || paint->size() <= PaintVialScript::kMaxNameBytes) return true;
    d.GetLog().Warning(Str("[ITEMS] paint name of ", paint->size(), " bytes refused"));
    return false;
}

GameObject* CreateCarriedModel(Device& d, const Transform& at, const ItemAttributes& item) {
    ItemsHandler* items = ItemsHandler::Instance();
    if (!items || !items->IsItem(item.itemID)) return nullptr;
    GameObject* model = d.Instantiate(items->ItemModels[size_t(item.itemID)], at.Position(), at.Rotation());
    if (!model) return nullptr;
    MakeLocal(*model);
    item.ApplyTo(*model, true);
    model->transform().SetLocalRotation(PickupRotation(item.itemID));
    return model;
}

// The ItemsHandler instance and the item ID are used untested here, so the caller must make sure
// of both first.
GameObject* CreateDroppedItem(Device& d, const Transform& from, const ItemAttributes& dropped, bool networked) {
    ItemsHandler& items = *ItemsHandler::Instance();
    // From (0, 0, 0) with forward (0, 0, 1), the item appears at (0, 1.5, 1). Only the yaw is
    // kept, so a tilted player still drops it upright.
    GameObject* item = d.Instantiate(items.ItemPrefabs[size_t(dropped.itemID)],
                                     from.Position() + from.Forward() + Vector3{0, kDropHeight, 0},
                                     Quaternion::Euler(0, from.EulerAngles().y, 0));
    if (!item) return nullptr;
    if (!networked) MakeLocal(*item);
    dropped.ApplyTo(*item, networked);
    // The gold check follows ApplyTo(), once the attributes are on the item.
    if (networked)
        if (auto* gold = item->GetComponent<GoldenFruitHandler>()) gold->CheckForGold();
    return item;
}

void AdvanceTutorial(TutorialSteps* tutorial, int itemID) {
    if (itemID == ItemsHandler::kBoxedStructure) return;
    // Pickups at any other step leave the tutorial where it is.
    if (tutorial && tutorial->Running() && tutorial->Step() == 4) tutorial->SellFruit();
}

void Buttons::ShowFor(int itemID, bool mayOpen) const {
    Show(exitDrop, true);
    // These kinds never show the eat or use button, whatever their rarity.
    bool special = itemID == ItemsHandler::kBoxedStructure || itemID == ItemsHandler::kPaintVial ||
                   itemID == ItemsHandler::kSubmarineRemote || itemID == ItemsHandler::kSeedPacket;
    int rarity = ItemsHandler::Instance() ? ItemsHandler::Instance()->RarityOf(itemID) : 0;
    // Each button is set either way, so none is left over from the previous item. A boxed
    // structure outside the build zone shows just the drop button.
    Show(open, itemID == ItemsHandler::kBoxedStructure && mayOpen);
    Show(submarineRemote, itemID == ItemsHandler::kSubmarineRemote);
    Show(eat, !special && rarity == ItemsHandler::kEatableRarity);
    Show(use, !special && rarity == ItemsHandler::kUsableRarity);
}

void Buttons::Hide() const {
    for (GameObject* b : {exitDrop, open, eat, use, submarineRemote}) Show(b, false);
}

} // namespace bramble::HandItems
