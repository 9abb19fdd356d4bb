#include "farming/ItemScript.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "farming/BoxxedStructureScript.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "farming/SeedPacketScript.h"
#include "player/FetchCorrectPlayer.h"
#include "player/PlayerHandler.h"

namespace bramble {

void ItemScript::OnFirstFrame() {
    if (!goldfruit) return;
    if (FetchCorrectPlayer::IsMultiplayerGame(device()) && IsSpawned())
        applyGoldServerRpc();
    else
        Isgold.Set(goldfruit->IsGold);
}

void ItemScript::ApplyGoldServerRpc() {
    if (goldfruit) Isgold.Set(goldfruit->IsGold);
}

void ItemScript::RequestDespawnServerRpc() {
    DespawnOrDestroy(gameObject());
}

PickupArguments ItemScript::PickupArgs() const {
    PickupArguments a;
    a.itemID = ItemID;
    a.isGold = Isgold;
    if (ItemID == ItemsHandler::kPaintVial) {
        if (auto* vial = GetComponent<PaintVialScript>())
            a.paintName = vial->colormaterialname.Value().ToString();
    } else if (ItemID == ItemsHandler::kBoxedStructure) {
        if (auto* box = GetComponent<BoxxedStructureScript>()) a.second = box->StructureID;
    } else if (ItemID == ItemsHandler::kSeedPacket) {
        if (auto* packet = GetComponent<SeedPacketScript>()) a.second = packet->seedfruitID;
    }
    return a;
}

void ItemScript::ClickItem() {
    PlayerHandler* player = PlayerHandler::Instance();
    if (!player) return;
    PickupArguments a = PickupArgs();
    player->PickUpItem(a.itemID, a.second, a.paintName, a.isGold);
    if (FetchCorrectPlayer::IsMultiplayerGame(device()) && IsSpawned()) {
        // Claimed through the player so that the host can tell which of two takers came first.
        player->ClaimWorldItem(NetworkObjectId());
    } else {
        device().Destroy(&gameObject());
    }
}

void ItemScript::StartRotting() {
    if (rotRoutine_) return;
    rotRoutine_ = StartRoutine(Rot());
}

Routine ItemScript::Rot() {
    co_await Wait(RotTime);
    // A spawned item rots on the host, which removes it for everyone.
    if (IsSpawned() && !IsHost()) co_return;
    DespawnOrDestroy(gameObject());
}

} // namespace bramble
