/*
 * Makes sound clips in memory, either by synthesis or from a WAV file, and reads them back at
 * fractional positions. Tone and Sweep share Synth, which multiplies a waveform by the envelope's
 * gain and the volume; Noise does the same with a seeded generator. LoadWav has SDL decode the
 * file and convert it to float at the file's own rate.
 */
#include "engine/audio/AudioClip.h"
#include "engine/math/Mathf.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace bramble {

// Attack, decay and sustain choose the level, then the release scales it down, so a sound shorter
// than its attack still fades out. With attack 0.1, decay 0.2 and sustain 0.5, time 0.2 gives 1 -
// 0.5 * 0.1 / 0.2 = 0.75. Zero times skip their stage and so avoid a division by zero.
float Envelope::At(float t, float length) const {
    if (t < 0 || t > length) return 0.0f;
    float g = 1.0f;
    if (attack > 0 && t < attack)
        g = t / attack;
    else if (decay > 0 && t < attack + decay)
        g = 1.0f + (sustain - 1.0f) * (t - attack) / decay;
    else
        g = sustain;
    float untilEnd = length - t;
    if (release > 0 && untilEnd < release) g *= untilEnd / release;
    return g;
}

// Frame 2.25 gives three quarters of frame 2 and one quarter of frame 3. The last frame blends
// towards silence, as there is no next one to read.
float AudioClip::Sample(double frame, int channel) const {
    int64_t n = Frames();
    if (n <= 0 || frame < 0 || channel < 0 || channel >= channels) return 0.0f;
    auto i = int64_t(frame);
    if (i >= n) return 0.0f;
    float f = float(frame - double(i));
    float a = samples[size_t(i * channels + channel)];
    float b = i + 1 < n ? samples[size_t((i + 1) * channels + channel)] : 0.0f;
    return a + (b - a) * f;
}

namespace {
// Phase counts cycles, not radians, and only its fraction matters. The triangle starts at -1,
// crosses 0 at 0.25 and peaks at 0.5.
float Wave(Waveform w, double phase) {
    double p = phase - std::floor(phase);
    switch (w) {
    case Waveform::Sine:
        return float(std::sin(p * 2.0 * double(Mathf::Pi)));
    case Waveform::Square:
        return p < 0.5 ? 1.0f : -1.0f;
    case Waveform::Triangle:
        return float(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    case Waveform::Saw:
        return float(2.0 * p - 1.0);
    }
    return 0.0f;
}

std::shared_ptr<AudioClip> Synth(float from, float to, float seconds, Waveform wave, Envelope env,
                                 float volume, int rate, const char* name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->sampleRate = std::clamp(rate, 8000, 192000);
    // The clamps bound the allocation below; a length of zero or less gives an empty clip.
    seconds = Mathf::Clamp(seconds, 0.0f, 60.0f);
    auto n = size_t(seconds * float(c->sampleRate));
    c->samples.resize(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / float(c->sampleRate);
        float hz = Mathf::LerpUnclamped(from, to, seconds > 0 ? t / seconds : 0);
        c->samples[i] = Wave(wave, phase) * env.At(t, seconds) * volume;
        // Phase is summed sample by sample, which keeps the wave continuous while the frequency
        // changes; multiplying the current frequency by the time would bend the sweep. At 480 Hz
        // and a rate of 48000 each sample adds 0.01, so a cycle takes 100 samples.
        phase += double(hz) / double(c->sampleRate);
    }
    return c;
}
} // namespace

std::shared_ptr<AudioClip> AudioClip::Tone(float frequency, float seconds, Waveform wave, Envelope envelope,
                                           float volume, int sampleRate) {
    return Synth(frequency, frequency, seconds, wave, envelope, volume, sampleRate, "Tone");
}

std::shared_ptr<AudioClip> AudioClip::Sweep(float fromHz, float toHz, float seconds, Waveform wave,
                                            Envelope envelope, float volume, int sampleRate) {
    return Synth(fromHz, toHz, seconds, wave, envelope, volume, sampleRate, "Sweep");
}

std::shared_ptr<AudioClip> AudioClip::Noise(float seconds, uint32_t seed, Envelope envelope, float volume,
                                            int sampleRate) {
    auto c = std::make_shared<AudioClip>();
    c->name = "Noise";
    c->sampleRate = std::clamp(sampleRate, 8000, 192000);
    seconds = Mathf::Clamp(seconds, 0.0f, 60.0f);
    auto n = size_t(seconds * float(c->sampleRate));
    c->samples.resize(n);
    // Shifts and xors can never leave zero, so a zero seed is replaced; otherwise the whole clip
    // would be one constant value.
    uint32_t x = seed ? seed : 0x9e3779b9u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Dividing by 2 to the 31st and subtracting 1 maps the 32-bit value to -1..1: 0x80000000
        // becomes 0.
        float v = float(x) / 2147483648.0f - 1.0f;
        c->samples[i] = v * envelope.At(float(i) / float(c->sampleRate), seconds) * volume;
    }
    return c;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& path, std::string& error) {
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.string().c_str(), &spec, &buf, &len)) {
        error = "cannot read sound " + path.string() + ": " + SDL_GetError();
        return nullptr;
    }
    int outChannels = spec.channels >= 2 ? 2 : 1;
    // Ruling out zero channels and very low rates here also keeps the divisions in the length
    // check valid. From this point each early return must free SDL's buffer until it has been
    // copied.
    if (spec.freq < 4000 || spec.freq > 192000 || spec.channels == 0) {
        SDL_FreeWAV(buf);
        error = "sound " + path.string() + " has an unusable format";
        return nullptr;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, Uint8(outChannels),
                          spec.freq) < 0) {
        SDL_FreeWAV(buf);
        error = "sound " + path.string() + " cannot be converted: " + SDL_GetError();
        return nullptr;
    }
    // Ten minutes of audio is far beyond any sound effect; a larger file is treated as bad input.
    double seconds =
        double(len) / double(SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels) / double(spec.freq);
    // For 16-bit stereo at 48000 Hz a second takes 4 * 48000 = 192000 bytes, so the limit is
    // 115200000 bytes.
    if (seconds > 600) {
        SDL_FreeWAV(buf);
        error = "sound " + path.string() + " is longer than ten minutes";
        return nullptr;
    }
    // SDL converts in place and the data can grow on the way, so the buffer needs len_mult times
    // the source size: 16-bit samples double when they become floats.
    std::vector<Uint8> work(size_t(len) * size_t(std::max(cvt.len_mult, 1)));
    std::copy(buf, buf + len, work.begin());
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = int(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        error = "sound " + path.string() + " cannot be converted: " + SDL_GetError();
        return nullptr;
    }
    // If the file already has the wanted format no conversion runs, and the source length is the
    // one that counts.
    size_t bytes = cvt.needed ? size_t(cvt.len_cvt) : size_t(len);
    auto c = std::make_shared<AudioClip>();
    c->name = path.stem().string();
    c->channels = outChannels;
    c->sampleRate = spec.freq;
    c->samples.resize(bytes / sizeof(float));
    std::memcpy(c->samples.data(), work.data(), c->samples.size() * sizeof(float));
    return c;
}

} // namespace bramble
