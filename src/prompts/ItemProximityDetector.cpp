/*
 * Offers a world item to a player who is on foot with an empty hand, and fills the panel from the
 * item and the ItemsHandler. NameShown picks the title; FillPanel adds the rarity, tint and gold
 * sign, then gives the panel the item its take button acts on.
 */
#include "prompts/ItemProximityDetector.h"
#include "farming/BoxxedStructureScript.h"
#include "farming/ItemsHandler.h"
#include "farming/SeedPacketScript.h"
#include "player/PlayerHandler.h"
#include "prompts/ItemPopupScript.h"

namespace bramble {

bool ItemProximityDetector::ShowRule() const {
    PlayerHandler* p = Player();
    return p && !p->IsDriving && HeldItem() == PlayerHandler::kEmptyHand;
}

std::string ItemProximityDetector::NameShown(const ItemScript& item) {
    ItemsHandler* items = ItemsHandler::Instance();
    if (!items) return {};
    // A packet is titled after its fruit, so a fruit named Carrot gives "Carrot Seeds". A packet
    // without a SeedPacketScript falls through to the plain item name.
    if (item.ItemID == ItemsHandler::kSeedPacket)
        if (auto* seed = item.GetComponent<SeedPacketScript>())
            return items->NameOf(seed->seedfruitID) + " Seeds";
    if (item.ItemID == ItemsHandler::kBoxedStructure)
        if (auto* box = item.GetComponent<BoxxedStructureScript>())
            return box->StructureTitle();
    return items->NameOf(item.ItemID);
}

void ItemProximityDetector::FillPanel(GameObject& panel) {
    auto* popup = panel.GetComponent<ItemPopupScript>();
    ItemsHandler* items = ItemsHandler::Instance();
    if (!popup || !items || !parentitem) return;
    const ItemScript& item = *parentitem;
    int rarity = items->RarityOf(item.ItemID);
    if (popup->ItemName) popup->ItemName->text = NameShown(item);
    if (popup->ItemRarity) {
        if (item.ItemID == ItemsHandler::kSeedPacket) {
            auto* seed = item.GetComponent<SeedPacketScript>();
            popup->ItemRarity->text = "[SEED]";
            // The label takes the colour of the fruit's rarity, while the background below is
            // tinted by the rarity of the packet item itself. Without the script, item 0 supplies
            // the colour.
            popup->ItemRarity->color =
                items->RarityMain(items->RarityOf(seed ? seed->seedfruitID.Value() : 0));
        } else {
            popup->ItemRarity->text = items->RarityName(rarity);
            popup->ItemRarity->color = items->RarityMain(rarity);
        }
    }
    if (popup->Background) TintPanel(*popup->Background, items->RaritySecondary(rarity));
    if (popup->GoldSign) popup->GoldSign->SetActive(item.Isgold);
    popup->itemscript = parentitem;
}

} // namespace bramble
