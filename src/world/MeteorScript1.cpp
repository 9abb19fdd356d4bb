#include "world/MeteorScript1.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "farming/GoldenFruitHandler.h"
#include "player/PlayerHandler.h"
#include "presentation/Announcer.h"
#include "presentation/GameSfxManager.h"
#include "session/Session.h"
#include "world/MeteorAltars.h"

namespace bramble {

Routine MeteorScript1::Land() {
    co_await Wait(kFallSeconds);
    if (animator) animator->SetTrigger("Land");
    co_await Wait(kLandSeconds);
    PlayerHandler* player = PlayerHandler::Instance();
    if (player && player->soundhandler) player->soundhandler->EventStart();
    if (auto* announcer = device().GetInstance<Announcer>())
        announcer->Announce("Something has landed on the map???", Color{1, 0, 0, 1}, 4);
    SpawnLoot();
    co_await Wait(kStaySeconds);
    if (animator) animator->SetTrigger("Despawn");
    co_await Wait(kDespawnSeconds);
    ShowAltarCooling(false);
    device().Destroy(&gameObject());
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
        if (pick.name.empty()) continue;
        GameObject* loot = device().Instantiate(pick, spot->transform().Position(), Quaternion::Identity());
        if (!loot) continue;
        if (device().GetRandom().Range(1, 1000) == kGoldenDraw)
            if (auto* golden = loot->GetComponent<GoldenFruitHandler>()) golden->SetGold(true);
        if (networked)
            if (auto* identity = loot->GetComponent<NetworkObject>()) identity->Spawn();
    }
}

} // namespace bramble
