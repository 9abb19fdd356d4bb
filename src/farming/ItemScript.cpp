#include "farming/ItemScript.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "farming/CallSender.h"
#include "farming/ItemHand.h"
#include "farming/ItemsHandler.h"
#include "session/Session.h"

namespace bramble {

void ItemScript::OnFirstFrame() {
    if (!goldfruit) return;
    if (Session::Of(device()).IsMultiplayer() && IsSpawned())
        applyGoldServerRpc();
    else
        Isgold.Set(goldfruit->IsGold);
}

void ItemScript::ApplyGoldServerRpc() {
    if (goldfruit) Isgold.Set(goldfruit->IsGold);
}

void ItemScript::RequestDespawnServerRpc(ServerRpcParams params) {
    if (!CallSender(*this, params.SenderClientId).MayTake(gameObject(), "RequestDespawnServerRpc")) return;
    DespawnOrDestroy(gameObject());
}

void ItemScript::ClickItem() {
    ItemHand* hand = ItemHand::Local(device());
    if (!hand) return;
    ItemAttributes item = ItemAttributes::ReadFrom(gameObject());
    if (Session::Of(device()).IsMultiplayer() && IsSpawned()) {
        // One claim: the host tells which of two takers came first and carries for the winner.
        hand->ClaimWorldItem(NetworkObjectId(), item);
        return;
    }
    hand->PickUpItem(item);
    device().Destroy(&gameObject());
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
