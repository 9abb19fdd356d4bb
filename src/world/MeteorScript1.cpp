/*
 * Runs the meteor's life as one timed routine on the side with authority, which writes each stage
 * it reaches into MeteorStage. Other copies start no routine: they listen to the stage and turn
 * its changes into the same animator triggers and announcement. Each side switches the altar looks
 * of its own local player, to cooling at the first frame and back to ready when the meteor goes.
 */
#include "world/MeteorScript1.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "farming/GoldenFruitHandler.h"
#include "player/PlayerHandler.h"
#include "presentation/Announcer.h"
#include "presentation/GameSfxManager.h"
#include "session/Session.h"
#include "world/MeteorAltars.h"

namespace bramble {

void MeteorScript1::OnFirstFrame() {
    ShowAltarCooling(true);
    if (HasAuthority()) {
        StartRoutine(Land());
        return;
    }
    following_ = true;
    listener_ = MeteorStage.OnValueChanged([this](int previous, int stage) { Follow(previous, stage); });
    // A late joiner catches up with the stage the meteor is in, without the announcement.
    if (MeteorStage.Value() >= kLanding && animator) animator->SetTrigger("Land");
    // A copy that arrives at stage 3 passes both tests and so gets Land and then Despawn.
    if (MeteorStage.Value() >= kLeaving && animator) animator->SetTrigger("Despawn");
}

void MeteorScript1::OnDestroy() {
    if (listener_) MeteorStage.RemoveOnValueChanged(listener_);
    // The host's despawn removes a visitor's copy; its altar is ready again then.
    if (following_) ShowAltarCooling(false);
}

// Tests whether a threshold was crossed, not which value arrived, so a skipped stage still plays:
// a change from 0 to 2 triggers Land and announces as well.
void MeteorScript1::Follow(int previous, int stage) {
    if (!animator) return;
    if (stage >= kLanding && previous < kLanding) animator->SetTrigger("Land");
    if (stage >= kLanded && previous < kLanded) Announce();
    if (stage >= kLeaving && previous < kLeaving) animator->SetTrigger("Despawn");
}

void MeteorScript1::Announce() {
    PlayerHandler* player = PlayerHandler::Instance();
    if (player && player->soundhandler) player->soundhandler->EventStart();
    if (auto* announcer = device().GetInstance<Announcer>())
        announcer->Announce("Something has landed on the map???", Color{1, 0, 0, 1}, 4);
}

// Counted in seconds from the first frame, Land triggers at 30, the loot appears at 33.05, Despawn
// triggers at 933.05 and the object goes at 943.05.
Routine MeteorScript1::Land() {
    co_await Wait(kFallSeconds);
    if (animator) animator->SetTrigger("Land");
    MeteorStage = kLanding;
    co_await Wait(kLandSeconds);
    Announce();
    MeteorStage = kLanded;
    SpawnLoot();
    co_await Wait(kStaySeconds);
    if (animator) animator->SetTrigger("Despawn");
    MeteorStage = kLeaving;
    co_await Wait(kDespawnSeconds);
    // The altar is released before the object goes, because OnDestroy does it only for copies with
    // following_ set, which this side leaves false.
    ShowAltarCooling(false);
    DespawnOrDestroy(gameObject());
}

void MeteorScript1::ShowAltarCooling(bool cooling) {
    if (PlayerHandler* local = PlayerHandler::Instance())
        if (auto* altars = local->GetComponent<MeteorAltars>()) altars->ShowCooldown(cooling);
}

void MeteorScript1::SpawnLoot() {
    if (PotentialLoot.empty()) return;
    bool networked = Session::Of(device()).IsMultiplayer();
    for (const Ref<GameObject>& spot : LootSpawnSpots) {
        if (!spot) continue;
        const TemplateRef& pick = PotentialLoot[size_t(device().GetRandom().Range(0, int(PotentialLoot.size())))];
        // Empty names take part in the draw: with one among four entries, about a quarter of the
        // spots stay bare.
        if (pick.name.empty()) continue;
        GameObject* loot = device().Instantiate(pick, spot->transform().Position(), Quaternion::Identity());
        if (!loot) continue;
        // The upper bound is excluded, so one draw in 999 turns gold.
        if (device().GetRandom().Range(1, 1000) == kGoldenDraw)
            if (auto* golden = loot->GetComponent<GoldenFruitHandler>()) golden->SetGold(true);
        if (networked)
            if (auto* identity = loot->GetComponent<NetworkObject>()) identity->Spawn();
    }
}

} // namespace bramble
