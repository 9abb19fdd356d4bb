/*
 * Holds the play state of one main sound and a list of overlapping shots, and lends their voices
 * to the audio module for mixing. Enabling registers the source and disabling unregisters and
 * silences it. The mixer moves positions and clears playing flags directly in these voices, and
 * DropFinished later removes the shots that ended.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Device.h"
#include "engine/math/Mathf.h"

namespace bramble {

void AudioSource::OnEnable() {
    if (auto* a = device().GetModule<AudioModule>()) a->Register(this);
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    if (auto* a = device().GetModule<AudioModule>()) a->Unregister(this);
    Stop();
    oneShots_.clear();
}

void AudioSource::Play() {
    if (!clip) return;
    main_.clip = clip;
    main_.position = 0;
    // A clip without frames never counts as playing.
    main_.playing = clip->Frames() > 0;
    paused_ = false;
}

void AudioSource::Stop() {
    main_.playing = false;
    main_.position = 0;
    paused_ = false;
}

// Resumes from the kept position. Play and Stop both clear paused_, so calling this after either
// changes nothing.
void AudioSource::UnPause() {
    if (paused_ && main_.clip) main_.playing = true;
    paused_ = false;
}

float AudioSource::Time() const {
    if (!main_.clip || main_.clip->sampleRate <= 0) return 0.0f;
    return float(main_.position / double(main_.clip->sampleRate));
}

void AudioSource::SetTime(float seconds) {
    const AudioClip* c = main_.clip ? main_.clip.get() : clip.get();
    if (!c) return;
    if (!main_.clip) main_.clip = clip;
    // Position is in clip frames, not seconds: 1.5 s into a long enough 44100 Hz clip is frame
    // 66150.
    main_.position = Mathf::Clamp(seconds, 0.0f, c->Length()) * double(c->sampleRate);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> shot, float volumeScale) {
    if (!shot || shot->Frames() == 0 || !IsActiveAndEnabled()) return;
    // The oldest shot gives way, so a rapid-fire sound cannot grow the list without end.
    if (oneShots_.size() >= kMaxOneShots) oneShots_.erase(oneShots_.begin());
    OneShot o;
    o.voice.clip = std::move(shot);
    o.voice.playing = true;
    o.scale = volumeScale;
    oneShots_.push_back(std::move(o));
}

// The pointers lead into main_ and the oneShots_ vector, so they hold only until a shot is added
// or erased.
void AudioSource::CollectVoices(std::vector<Voice*>& out) {
    float v = mute ? 0.0f : volume;
    if (main_.playing && main_.clip) {
        // Changing clip while playing takes effect at the next Play, as the field is only read then.
        main_.volume = v;
        main_.pitch = pitch;
        main_.loop = loop;
        out.push_back(&main_);
    }
    for (auto& o : oneShots_) {
        o.voice.volume = v * o.scale;
        o.voice.pitch = pitch;
        out.push_back(&o.voice);
    }
}

void AudioSource::DropFinished() {
    std::erase_if(oneShots_, [](const OneShot& o) { return !o.voice.playing; });
}

} // namespace bramble
