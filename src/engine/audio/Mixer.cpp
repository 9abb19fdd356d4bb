/*
 * Sums voices into one float buffer, stepping through each clip at a rate set by its pitch and
 * sample rate. Step gives the distance per output frame, and Wrap decides before each sample
 * whether the voice loops, goes on or ends. Advance moves the position by the same rule without
 * producing sound.
 */
#include "engine/audio/Mixer.h"
#include "engine/math/Mathf.h"
#include <algorithm>
#include <cmath>

namespace bramble {

double Mixer::Step(const Voice& v, int outputRate) {
    float pitch = Mathf::Clamp(v.pitch, 0.0f, 4.0f);
    // A 44100 Hz clip at pitch 1 into 48000 Hz output moves 0.91875 clip frames per output frame.
    return double(pitch) * double(v.clip->sampleRate) / double(std::max(outputRate, 1));
}

bool Mixer::Wrap(Voice& v) {
    auto n = double(v.clip->Frames());
    if (v.position < n) return true;
    if (v.loop && n > 0) {
        // The remainder keeps the loop in time: position 1005.5 in a 1000-frame clip becomes 5.5.
        v.position = std::fmod(v.position, n);
        return true;
    }
    v.playing = false;
    v.position = 0;
    return false;
}

void Mixer::Render(const std::vector<Voice*>& voices, float* out, int frames, int channels, int outputRate,
                   float masterVolume) {
    if (frames <= 0 || channels <= 0) return;
    std::fill(out, out + size_t(frames) * size_t(channels), 0.0f);
    float master = Mathf::Clamp01(masterVolume);
    for (Voice* v : voices) {
        if (!v || !v->playing || !v->clip || v->clip->Frames() == 0) {
            continue;
        }
        double step = Step(*v, outputRate);
        float gain = Mathf::Clamp01(v->volume) * master;
        const AudioClip& c = *v->clip;
        for (int f = 0; f < frames; ++f) {
            if (!Wrap(*v)) break;
            float left = c.Sample(v->position, 0);
            float right = c.channels > 1 ? c.Sample(v->position, 1) : left;
            float* o = out + size_t(f) * size_t(channels);
            if (channels == 1)
                o[0] += 0.5f * (left + right) * gain;
            else {
                o[0] += left * gain;
                // With more than two channels, the rest keep the zeros from the fill.
                o[1] += right * gain;
            }
            v->position += step;
        }
        // Catches a voice whose last step reached the end, so its playing flag is already false
        // when the caller drops finished shots.
        Wrap(*v);
    }
    // A hard limit rather than wrap-around distortion when many sounds pile up.
    for (size_t i = 0; i < size_t(frames) * size_t(channels); ++i)
        out[i] = Mathf::Clamp(out[i], -1.0f, 1.0f);
}

void Mixer::Advance(Voice& v, int frames, int outputRate) {
    if (!v.playing || !v.clip || frames <= 0) return;
    if (v.clip->Frames() == 0) {
        v.playing = false;
        return;
    }
    v.position += Step(v, outputRate) * double(frames);
    Wrap(v);
}

} // namespace bramble
