/*
 * Runs the timed effects of eaten fruit and used relics as routines on the player's object. Eating
 * plays a close-up, switches the effect on and adds seconds to one shared counter,
 * AbilityTimeRemaining; a single countdown drains it and then clears all fruit effects together.
 * Relics instead start an island event and end it after a fixed wait. Visual effects go through
 * the server in multiplayer and are applied directly otherwise.
 */
#include "player/PlayerAbilities.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "farming/ItemsHandler.h"
#include "player/AbilityScreen.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "player/PlayerMovement.h"
#include "player/RelicEvents.h"
#include "session/Session.h"
#include <string>

namespace bramble {

PlayerHandler* PlayerAbilities::Player() const {
    return GetComponent<PlayerHandler>();
}

PlayerHand* PlayerAbilities::Hand() const {
    return GetComponent<PlayerHand>();
}

PlayerMovement* PlayerAbilities::Movement() const {
    return GetComponent<PlayerMovement>();
}

AbilityScreen* PlayerAbilities::Screen() const {
    return GetComponent<AbilityScreen>();
}

void PlayerAbilities::ConsumeFruit() {
    StartRoutine(EatFruit());
}

// Swaps the two cameras: exactly one is active afterwards when both are set.
void PlayerAbilities::CloseUp(bool on) {
    PlayerHandler* player = Player();
    if (!player) return;
    if (player->CinematicCamera) player->CinematicCamera->gameObject().SetActive(on);
    if (player->NormalCamera) player->NormalCamera->gameObject().SetActive(!on);
}

// The fruit is read from the hand once, at the switch, so what the hand holds after a wait does
// not matter. Ability time is added last, so the close-up does not use up any of this fruit's
// seconds.
Routine PlayerAbilities::EatFruit() {
    PlayerHand* hand = Hand();
    PlayerHandler* player = Player();
    if (!hand || !player) co_return;
    // Held as a Ref because it is used again after the waits, when the animator may be gone.
    Ref<Animator> animator = player->PlayerAnimator;
    switch (hand->EquippedItem) {
    case ItemsHandler::kSpeedFruit:
        hand->DeleteItem();
        ShowSpeedTrails(true);
        if (PlayerMovement* walking = Movement()) walking->MovementSpeed = kSpeedAbility;
        CloseUp(true);
        if (PlayerMovement* walking = Movement()) walking->StepDelay = kSpeedStepDelay;
        if (animator) animator->SetTrigger("FlashFig");
        co_await Wait(3);
        CloseUp(false);
        AddAbilityTime();
        break;
    case ItemsHandler::kLaserFruit:
        hand->DeleteItem();
        CloseUp(true);
        if (animator) animator->SetBool("JustAteFruit", true);
        // The eyes light 4.7 seconds in (3 + 1.7) and the close-up ends at 6, after another 1.3.
        co_await Wait(3);
        co_await Wait(1.7);
        ShowLazerEyes(true);
        if (AbilityScreen* screen = Screen(); screen && screen->LazerEyesAudio) screen->LazerEyesAudio->Play();
        co_await Wait(1.3);
        CloseUp(false);
        if (animator) animator->SetBool("JustAteFruit", false);
        AddAbilityTime();
        break;
    default:
        AddAbilityTime();
        break;
    }
}

// Zero remaining means no countdown is running, so one is started. Otherwise the running loop
// picks up the larger total by itself, and a second routine would drain the counter twice as fast.
void PlayerAbilities::AddAbilityTime() {
    bool idle = AbilityTimeRemaining == 0;
    AbilityTimeRemaining += kSecondsPerFruit;
    if (idle) {
        StartRoutine(AbilityCountdown());
        return;
    }
    ShowCountdown();
}

void PlayerAbilities::ShowCountdown() {
    if (AbilityScreen* screen = Screen(); screen && screen->AbilityTimeDisplay)
        screen->AbilityTimeDisplay->text = std::to_string(AbilityTimeRemaining);
}

Routine PlayerAbilities::AbilityCountdown() {
    countdownRunning_ = true;
    if (AbilityScreen* screen = Screen(); screen && screen->AbilityCountdownGameobject)
        screen->AbilityCountdownGameobject->SetActive(true);
    ShowCountdown();
    // The total is read again each second, so fruit eaten meanwhile extends the loop. From 1, one
    // wait brings it to 0, and the cleanup follows without another wait, so AddAbilityTime cannot
    // run between the two.
    while (AbilityTimeRemaining > 0) {
        co_await Wait(1);
        --AbilityTimeRemaining;
        ShowCountdown();
    }
    countdownRunning_ = false;
    AbilityScreen* screen = Screen();
    if (screen && screen->AbilityCountdownGameobject) screen->AbilityCountdownGameobject->SetActive(false);
    // Both effects are cleared whichever fruit was eaten, since the counter does not record which
    // one it belongs to.
    ShowLazerEyes(false);
    if (screen && screen->LazerEyesAudio) screen->LazerEyesAudio->Stop();
    ShowSpeedTrails(false);
    if (PlayerMovement* walking = Movement()) {
        walking->StepDelay = kWalkStepDelay;
        PlayerHandler* player = Player();
        // The speed to return to depends on whether the player is driving at this moment, not when
        // the fruit was eaten.
        walking->MovementSpeed = player && player->IsDriving ? kDriveSpeed : kWalkSpeed;
    }
}

void PlayerAbilities::UseRelic() {
    PlayerHand* hand = Hand();
    if (!hand) return;
    // Remembered before DeleteItem, because the choice of event below comes after the relic has
    // left the hand.
    int held = hand->EquippedItem;
    if (held != ItemsHandler::kValueRelic && held != ItemsHandler::kFloodRelic) return;
    RelicEvents* events = device().GetInstance<RelicEvents>();
    if (!events) {
        // Without the island's events the relic would be spent for nothing: keep it.
        device().GetLog().Warning("abilities: no event component; the relic stays in the hand");
        return;
    }
    hand->DeleteItem();
    if (held == ItemsHandler::kValueRelic) {
        // StartEventB's result is carried through the wait and given back to EndEventB, so the end
        // refers to the boost this relic began.
        StartRoutine(EventTime2(events->StartEventB()));
    } else {
        events->StartFlood();
        StartRoutine(EventTime());
    }
}

Routine PlayerAbilities::EventTime() {
    co_await Wait(kRelicSeconds);
    // Looked up again after the wait rather than kept, since the component may be gone by then.
    if (RelicEvents* events = device().GetInstance<RelicEvents>()) events->EndFlood();
}

Routine PlayerAbilities::EventTime2(int boost) {
    co_await Wait(kRelicSeconds);
    if (RelicEvents* events = device().GetInstance<RelicEvents>()) events->EndEventB(boost);
}

// In multiplayer the state goes to the server call, which passes it on to the client call; alone,
// the client call's body runs at once.
void PlayerAbilities::ShowLazerEyes(bool state) {
    if (Session::Of(device()).IsMultiplayer())
        setLazerEyesServerRpc(state);
    else
        SetLazerEyesClientRpC(state);
}

void PlayerAbilities::ShowSpeedTrails(bool state) {
    if (Session::Of(device()).IsMultiplayer())
        setSpeedTrailServerRpc(state);
    else
        SetSpeedTrailClientRpC(state);
}

void PlayerAbilities::SetLazerEyesServerRpc(bool State) {
    setLazerEyesClientRpC(State);
}

void PlayerAbilities::SetLazerEyesClientRpC(bool state) {
    if (AbilityScreen* screen = Screen(); screen && screen->FaceLazers) screen->FaceLazers->SetActive(state);
}

void PlayerAbilities::SetSpeedTrailServerRpc(bool State) {
    setSpeedTrailClientRpC(State);
}

void PlayerAbilities::SetSpeedTrailClientRpC(bool state) {
    if (AbilityScreen* screen = Screen(); screen && screen->SpeedTrails) screen->SpeedTrails->SetActive(state);
}

} // namespace bramble
