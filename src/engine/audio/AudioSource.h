#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include <memory>
#include <vector>

namespace bramble {

// Plays a clip on its object. Disabling the component or deactivating its object stops it. Play
// position advances with real frame time also when no audio device is open, so isPlaying turns
// false when the sound would have ended.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    BRAMBLE_FIELDS(AudioSource, volume, pitch, loop, playOnAwake, mute)

    void OnEnable() override;
    void OnDisable() override;

    void Play();
    void Stop();
    void Pause() {
        main_.playing = false;
        paused_ = true;
    }
    void UnPause();
    bool IsPlaying() const { return main_.playing; }
    // Play position in seconds of the clip.
    float Time() const;
    void SetTime(float seconds);
    // Fires the clip once over whatever is playing, at volume x volumeScale.
    void PlayOneShot(std::shared_ptr<AudioClip> shot, float volumeScale = 1.0f);
    int OneShotsPlaying() const { return int(oneShots_.size()); }

    // The voices the mixer plays this frame, with volume, pitch and loop copied in.
    void CollectVoices(std::vector<Voice*>& out);
    void DropFinished();

    static constexpr size_t kMaxOneShots = 16;

private:
    struct OneShot {
        Voice voice;
        float scale;
    };
    Voice main_;
    std::vector<OneShot> oneShots_;
    bool paused_ = false;
};

} // namespace bramble
