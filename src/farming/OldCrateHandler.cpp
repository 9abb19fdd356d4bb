/*
 * Drops a seed packet when a crate is opened and records the opening in the device preferences, so
 * that the crate removes itself on its first frame the next time it loads.
 */
#include "farming/OldCrateHandler.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "farming/ItemsHandler.h"
#include "farming/SeedPacketScript.h"

namespace bramble {

void OldCrateHandler::OnFirstFrame() {
    if (device().Prefs().GetInt(PreferenceKey(CrateID), 0) == 1) device().Destroy(&gameObject());
}

void OldCrateHandler::OpenCrate() {
    ItemsHandler* items = ItemsHandler::Instance();
    // Leaves before anything is recorded or destroyed, so without a usable catalogue the crate
    // stays closed.
    if (!items || !items->IsItem(ItemsHandler::kSeedPacket)) return;
    // The packet is this device's own: it is never put on the network.
    GameObject* packet = device().Instantiate(items->ItemPrefabs[ItemsHandler::kSeedPacket],
                                              transform().Position(), Quaternion::Identity());
    if (packet) {
        MakeLocal(*packet);
        if (auto* seed = packet->GetComponent<SeedPacketScript>()) seed->seedfruitID.Set(StoredSeed);
    }
    if (CrateID != kNeverRemembered) device().Prefs().SetInt(PreferenceKey(CrateID), 1);
    device().Destroy(&gameObject());
}

} // namespace bramble
