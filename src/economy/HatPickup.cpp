/*
 * Hides a hat pickup that this device's player already owns, and hands a newly touched one to the
 * hats menu with an announcement and a sound. Ownership lives in CosmeticsHandler and the
 * preferences; the pickup itself stores only its ID.
 */
#include "economy/HatPickup.h"
#include "economy/CosmeticsHandler.h"
#include "engine/core/Device.h"
#include "player/PlayerHandler.h"
#include "presentation/Announcer.h"
#include "presentation/GameSfxManager.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

namespace {
constexpr Color kFoundColour{1.0f, 0.85f, 0.2f, 1};
}

void HatPickup::OnFirstFrame() {
    // Read from the preferences here: the hats menu may start after this pickup.
    CosmeticsHandler* cosmetics = CosmeticsHandler::Instance();
    bool found = device().Prefs().GetInt(CosmeticsHandler::FoundKey(HatID)) == 1;
    if (found || (cosmetics && cosmetics->Owns(HatID))) gameObject().SetActive(false);
}

void HatPickup::OnTriggerEnter(Collider& other) {
    if (!ProximityPrompt::IsLocalBody(other)) return;
    CosmeticsHandler* cosmetics = CosmeticsHandler::Instance();
    // Without the hats menu nothing could record the find, so the pickup stays in place and can be
    // touched again later.
    if (!cosmetics || cosmetics->Owns(HatID)) return;
    cosmetics->FindHat(HatID);
    if (auto* announcer = device().GetInstance<Announcer>())
        announcer->Announce("New hat\nfound!", kFoundColour, 3);
    PlayerHandler* player = PlayerHandler::Instance();
    if (player && player->soundhandler) player->soundhandler->BuyItem();
    gameObject().SetActive(false);
}

} // namespace bramble
