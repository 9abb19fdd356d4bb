#pragma once
#include "engine/audio/AudioClip.h"
#include <memory>
#include <vector>

namespace bramble {

// One sound being played: a clip, where in it we are (in clip frames) and how it is played.
struct Voice {
    std::shared_ptr<AudioClip> clip;
    double position = 0;
    float volume = 1.0f;
    float pitch = 1.0f; // playback speed; 2 is an octave up and half as long
    bool loop = false;
    bool playing = false;
};

// Our own mixer: sums voices into an interleaved float buffer, resampling each clip to the output
// rate by its pitch. Voices that run off the end of a clip without looping stop.
class Mixer {
public:
    static void Render(const std::vector<Voice*>& voices, float* out, int frames, int channels,
                       int outputRate, float masterVolume);
    // Moves a voice on as if `frames` output frames had been rendered, without the sums (no
    // audio device).
    static void Advance(Voice& voice, int frames, int outputRate);

private:
    static double Step(const Voice& v, int outputRate);
    static bool Wrap(Voice& v);
};

} // namespace bramble
