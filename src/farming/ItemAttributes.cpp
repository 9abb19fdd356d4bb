/*
 * Converts between item objects and a plain value that can be passed around and compared. ReadFrom
 * collects the value from an object's components, and ApplyTo writes it into the components of
 * another object. Second and FromPickup pack the sub-identifier into one number and unpack it
 * again, so both must choose the field by the same test.
 */
#include "farming/ItemAttributes.h"
#include "engine/core/GameObject.h"
#include "farming/BoxxedStructureScript.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "farming/SeedPacketScript.h"

namespace bramble {

int ItemAttributes::Second() const {
    return itemID == ItemsHandler::kSeedPacket ? seedID : structureID;
}

ItemAttributes ItemAttributes::FromPickup(int itemID, int second, std::optional<std::string> paint,
                                          bool isGold) {
    // The field of the other kind keeps its default: a seed packet with second 5 gets seedID 5 and
    // structureID 0.
    ItemAttributes a;
    a.itemID = itemID;
    a.isGold = isGold;
    a.paint = std::move(paint);
    if (itemID == ItemsHandler::kSeedPacket)
        a.seedID = second;
    else
        a.structureID = second;
    return a;
}

ItemAttributes ItemAttributes::ReadFrom(const GameObject& item) {
    ItemAttributes a;
    if (auto* script = item.GetComponent<ItemScript>()) {
        a.itemID = script->ItemID;
        a.isGold = script->Isgold;
    } else if (auto* gold = item.GetComponent<GoldenFruitHandler>()) {
        // Without an item script there is no item number to read, so itemID stays kNoItem and the
        // result counts as Empty() even when isGold is set.
        a.isGold = gold->IsGold;
    }
    if (a.itemID == ItemsHandler::kPaintVial) {
        if (auto* vial = item.GetComponent<PaintVialScript>())
            a.paint = vial->colormaterialname.Value().ToString();
    } else if (a.itemID == ItemsHandler::kBoxedStructure) {
        if (auto* box = item.GetComponent<BoxxedStructureScript>()) a.structureID = box->StructureID;
    } else if (a.itemID == ItemsHandler::kSeedPacket) {
        if (auto* packet = item.GetComponent<SeedPacketScript>()) a.seedID = packet->seedfruitID;
    }
    return a;
}

void ItemAttributes::ApplyTo(GameObject& item, bool redraw) const {
    // SetGold only stores the flag. The golden look has to be asked for separately, as the storage
    // slot does with CheckForGold.
    if (auto* gold = item.GetComponent<GoldenFruitHandler>()) gold->SetGold(isGold);
    if (itemID == ItemsHandler::kBoxedStructure)
        if (auto* box = item.GetComponent<BoxxedStructureScript>()) box->StructureID.Set(structureID);
    if (itemID == ItemsHandler::kSeedPacket)
        if (auto* seed = item.GetComponent<SeedPacketScript>()) seed->seedfruitID.Set(seedID);
    if (itemID == ItemsHandler::kPaintVial)
        if (auto* vial = item.GetComponent<PaintVialScript>()) vial->SetPaint(paint.value_or(""));
    if (redraw) Redraw(item);
}

void ItemAttributes::Redraw(GameObject& item) {
    if (auto* box = item.GetComponent<BoxxedStructureScript>()) box->reapplyImage();
    // The current value is passed for both arguments, because a redraw is wanted although the
    // value has not changed.
    if (auto* seed = item.GetComponent<SeedPacketScript>())
        seed->Reapply(seed->seedfruitID, seed->seedfruitID);
    if (auto* vial = item.GetComponent<PaintVialScript>())
        vial->Reapply(vial->colormaterialname, vial->colormaterialname);
}

} // namespace bramble
