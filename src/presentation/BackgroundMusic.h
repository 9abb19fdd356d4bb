#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace bramble {

// Plays the island tune on a looping source of its object, at the music volume of the player's
// settings (followed every frame, so a change is heard at once). A device without a sound device
// (headless) plays none.
class BackgroundMusic : public Component {
public:
    float volume = 0.6f;
    BRAMBLE_FIELDS(BackgroundMusic, volume)

    void OnFirstFrame() override;
    void OnFrame() override;

    AudioSource* Source() const { return source_.Get(); }

private:
    Ref<AudioSource> source_;
};

} // namespace bramble
