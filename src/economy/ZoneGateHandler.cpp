/*
 * Keeps a gate's discovery in step across three places: the stored preference, the animator and an
 * entry in the player's ZoneGateScreen. The first frame restores a known discovery silently, while
 * a pass by the local player announces it and stores it.
 */
#include "economy/ZoneGateHandler.h"
#include "economy/ZoneGateScreen.h"
#include "engine/core/Device.h"
#include "player/PlayerHandler.h"
#include "presentation/Announcer.h"
#include "presentation/GameSfxManager.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

GameObject* ZoneGateHandler::Contribution() const {
    PlayerHandler* player = PlayerHandler::Instance();
    auto* zones = player ? player->GetComponent<ZoneGateScreen>() : nullptr;
    // The index is set per gate in the scene, so one outside the player's list counts as no entry.
    if (!zones || ContributionToIndex < 0 || size_t(ContributionToIndex) >= zones->AllZoneContributables.size())
        return nullptr;
    return zones->AllZoneContributables[size_t(ContributionToIndex)].Get();
}

void ZoneGateHandler::OnFirstFrame() {
    if (device().Prefs().GetInt(Key(GateID)) == 1) GateFound = true;
    if (!GateFound) return;
    if (GateAnimator) GateAnimator->SetBool(kDiscoveredParameter, true);
    // Switched off directly rather than through ApplyContributions, so a restored discovery brings
    // no announcement or sound.
    if (GameObject* contribution = Contribution()) contribution->SetActive(false);
}

void ZoneGateHandler::OnTriggerEnter(Collider& other) {
    // Discovery is this device's own: another player's copy walking through counts for them.
    if (!ProximityPrompt::IsLocalBody(other)) return;
    if (GateAnimator) GateAnimator->SetBool(kDiscoveredParameter, true);
    ApplyContributions();
    GateFound = true;
    Preferences& prefs = device().Prefs();
    // Later passes stop here, which spares a write and flush each time.
    if (prefs.GetInt(Key(GateID)) == 1) return;
    prefs.SetInt(Key(GateID), 1);
    // A discovery is kept even if the game is not closed normally.
    if (!prefs.Flush()) device().GetLog().Warning("zone gate: the discovery could not be stored yet");
}

void ZoneGateHandler::ApplyContributions() {
    GameObject* contribution = Contribution();
    // The entry's active state is the once-only guard: after the first pass it is off, and nothing
    // is announced again.
    if (!contribution || !contribution->ActiveSelf()) return;
    contribution->SetActive(false);
    if (auto* announcer = device().GetInstance<Announcer>())
        announcer->Announce(kAnnouncement, NotificationColor, kAnnouncementSeconds);
    PlayerHandler* player = PlayerHandler::Instance();
    if (player && player->soundhandler) player->soundhandler->ZoneFoundStart();
}

} // namespace bramble
