/*
 * Registers one item catalogue per Device and answers bounds-checked lookups into its parallel
 * tables. Static callers reach the tables through the registered instance, and IsItem is the test
 * that Accept and the other identifier checks rest on.
 */
#include "farming/ItemsHandler.h"
#include "engine/core/Device.h"

namespace bramble {

ItemsHandler* ItemsHandler::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<ItemsHandler>() : nullptr;
}

void ItemsHandler::OnCreate() {
    ItemsHandler* current = device().GetInstance<ItemsHandler>();
    // A second catalogue removes its whole game object and returns before SetInstance, so the
    // first one stays registered.
    if (current && current != this) {
        device().Destroy(&gameObject());
        return;
    }
    device().SetInstance<ItemsHandler>(this);
}

void ItemsHandler::OnDestroy() {
    device().ClearInstance<ItemsHandler>(this);
}

bool ItemsHandler::IsItem(int id) const {
    if (id < 0) return false;
    size_t i = size_t(id);
    // The shortest of these five tables decides: with 40 names but 38 models, identifier 39 is
    // refused. The growth, leaf and wood tables are not covered, so their users test the size
    // themselves.
    return i < ItemNames.size() && i < ItemRarities.size() && i < ItemValue.size() &&
           i < ItemPrefabs.size() && i < ItemModels.size();
}

bool ItemsHandler::Accept(Device& device, int id, const char* from) {
    ItemsHandler* items = device.GetInstance<ItemsHandler>();
    if (items && items->IsItem(id)) return true;
    device.GetLog().Warning(Str("[ITEMS] ignored item id ", id, " from ", from, ": not in the catalogue"));
    return false;
}

const std::string& ItemsHandler::NameOf(int id) const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::string empty;
    return id >= 0 && size_t(id) < ItemNames.size() ? ItemNames[size_t(id)] : empty;
}

Color ItemsHandler::RarityMain(int rarity) const {
    return rarity >= 0 && size_t(rarity) < RarityMainColors.size() ? RarityMainColors[size_t(rarity)]
                                                                   : Color::White();
}

Color ItemsHandler::RaritySecondary(int rarity) const {
    return rarity >= 0 && size_t(rarity) < RaritySecondaryColors.size()
               ? RaritySecondaryColors[size_t(rarity)]
               : Color{0.2f, 0.2f, 0.2f, 0.9f};
}

std::string ItemsHandler::RarityName(int rarity) const {
    return IsRarity(rarity) ? RarityNames[size_t(rarity)] : std::string();
}

} // namespace bramble
