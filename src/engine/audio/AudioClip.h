#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

// Attack-decay-sustain-release shape over a sound's length; times in seconds.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.0f;
    float sustain = 1.0f; // level after the decay, 0..1
    float release = 0.05f;
    // Gain at time t of a sound lasting `length` seconds.
    float At(float t, float length) const;
};

enum class Waveform { Sine, Square, Triangle, Saw };

// Float PCM, mono or stereo, interleaved.
class AudioClip {
public:
    std::string name;
    int channels = 1;
    int sampleRate = 48000;
    std::vector<float> samples;

    int64_t Frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
    float Length() const { return sampleRate > 0 ? float(Frames()) / float(sampleRate) : 0.0f; }
    // Linear interpolation between frames; 0 outside the clip.
    float Sample(double frame, int channel) const;

    // Any WAV SDL reads, converted to float; more than two channels are mixed down to stereo.
    // nullptr and a message in error for a missing, broken or over-long (10 min) file.
    static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& path, std::string& error);
    static std::shared_ptr<AudioClip> Tone(float frequency, float seconds, Waveform wave = Waveform::Sine,
                                           Envelope envelope = {}, float volume = 0.5f,
                                           int sampleRate = 48000);
    // A frequency sweep, for whooshes and pops.
    static std::shared_ptr<AudioClip> Sweep(float fromHz, float toHz, float seconds,
                                            Waveform wave = Waveform::Sine, Envelope envelope = {},
                                            float volume = 0.5f, int sampleRate = 48000);
    // White noise from a seed, so the same burst sounds the same on every run.
    static std::shared_ptr<AudioClip> Noise(float seconds, uint32_t seed, Envelope envelope = {},
                                            float volume = 0.4f, int sampleRate = 48000);
};

} // namespace bramble
