/*
 * Dresses a packet from its replicated fruit id, which indexes the material and icon lists of
 * ItemsHandler. The listener lives from the first frame until OnDestroy, and Reapply reads the
 * current id rather than its arguments.
 */
#include "farming/SeedPacketScript.h"
#include "engine/core/Device.h"
#include "farming/ItemsHandler.h"

namespace bramble {

void SeedPacketScript::OnFirstFrame() {
    listener_ = seedfruitID.OnValueChanged(
        [this](const int& previous, const int& current) { Reapply(previous, current); });
    // Covers an id that was set before the listener existed.
    Reapply(seedfruitID, seedfruitID);
}

void SeedPacketScript::OnDestroy() {
    if (listener_) seedfruitID.RemoveOnValueChanged(listener_);
}

void SeedPacketScript::Reapply(int, int) {
    int fruit = seedfruitID;
    // The negative test comes first, as a cast to size_t would turn -1 into a huge index.
    ItemsHandler* items = ItemsHandler::Instance();
    if (!items || fruit < 0 || size_t(fruit) >= items->SeedPackMaterial.size() ||
        size_t(fruit) >= items->ItemIcon.size()) {
        device().GetLog().Warning(
            Str("[ITEMS] seed packet with unknown fruit id ", fruit, " keeps its look"));
        return;
    }
    if (SelfColor && items->SeedPackMaterial[size_t(fruit)])
        SelfColor->SetMaterial(items->SeedPackMaterial[size_t(fruit)]);
    for (size_t i = 0; i < IconDisplaySpots.size() && i < 2; ++i)
        if (IconDisplaySpots[i]) IconDisplaySpots[i]->sprite = items->ItemIcon[size_t(fruit)];
}

} // namespace bramble
