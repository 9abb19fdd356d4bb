/*
 * Plays one-shot effects on their assigned sources, skipping sources that are not set, and runs
 * the footsteps as a routine. That loop shares IsPlayerMoving with the code that ends it.
 */
#include "presentation/GameSfxManager.h"
#include "engine/core/Device.h"

namespace bramble {

void GameSfxManager::Play(const Ref<AudioSource>& source) {
    if (source) source->Play();
}

void GameSfxManager::BuyItem() {
    Play(PurchaseAudioSource);
}
void GameSfxManager::SellItem() {
    Play(SellAudioSource);
}
void GameSfxManager::EventStart() {
    Play(EventBegin);
}
void GameSfxManager::ZoneFoundStart() {
    Play(ZoneBegin);
}

void GameSfxManager::InterractSfx() {
    if (!InterractAudioSource) return;
    // Play rewinds to the start, so the skip is applied once the voice exists.
    InterractAudioSource->Play();
    InterractAudioSource->SetTime(kInteractSkipSeconds);
}

// The walker is taken by value so its callbacks live as long as the routine. Clearing
// IsPlayerMoving takes effect after the current wait, and self is tested first because the
// component may be gone by then.
Routine GameSfxManager::Playermovingsfx(Walker walker) {
    Ref<GameSfxManager> self(this);
    IsPlayerMoving = true;
    while (self && IsPlayerMoving) {
        if (walker.isDriving && walker.isDriving()) {
            IsPlayerMoving = false;
            if (PlayerAudioSource) PlayerAudioSource->clip.reset();
            co_return;
        }
        if (PlayerAudioSource) {
            PlayerAudioSource->pitch = device().GetRandom().Range(pitchMin, pitchMax);
            PlayerAudioSource->clip = FootstepSound;
            PlayerAudioSource->Play();
        }
        co_await Wait(walker.stepDelay ? walker.stepDelay() : kDefaultStepDelay);
    }
}

} // namespace bramble
