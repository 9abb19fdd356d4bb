#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include <functional>
#include <memory>

namespace bramble {

// The game's sound effects, reached through the local player's soundhandler.
class GameSfxManager : public Component {
public:
    // The interaction sound's clip starts with a click that the prompts should not repeat.
    static constexpr float kInteractSkipSeconds = 0.1f;
    static constexpr float kDefaultStepDelay = 0.25f;

    std::shared_ptr<AudioClip> FootstepSound;
    Ref<AudioSource> PlayerAudioSource;
    Ref<AudioSource> PurchaseAudioSource;
    Ref<AudioSource> SellAudioSource;
    Ref<AudioSource> InterractAudioSource;
    Ref<AudioSource> StartCarAudioSource;
    Ref<AudioSource> CarIddleAudioSource;
    Ref<AudioSource> CarRevAudioSource;
    Ref<AudioSource> EventBegin;
    Ref<AudioSource> ZoneBegin;
    bool IsPlayerMoving = false;
    float pitchMin = 0.01f;
    float pitchMax = 1.99f;
    BRAMBLE_FIELDS(GameSfxManager, FootstepSound, PlayerAudioSource, PurchaseAudioSource, SellAudioSource,
                   InterractAudioSource, StartCarAudioSource, CarIddleAudioSource, CarRevAudioSource,
                   EventBegin, ZoneBegin, IsPlayerMoving, pitchMin, pitchMax)

    void BuyItem();
    void SellItem();
    void StartCar() {}
    void InterractSfx();
    void EventStart();
    void ZoneFoundStart();
    // What the footsteps follow of the walker; read at every step, both change while walking.
    struct Walker {
        std::function<bool()> isDriving;
        std::function<float()> stepDelay;
    };
    // The footsteps loop; the movement code starts it while the player walks and clears
    // IsPlayerMoving to end it.
    Routine Playermovingsfx(Walker walker);

private:
    static void Play(const Ref<AudioSource>& source);
};

} // namespace bramble
