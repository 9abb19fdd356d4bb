#include "presentation/IslandTune.h"
#include <algorithm>
#include <cmath>

namespace bramble::IslandTune {

namespace {
constexpr float kPi = 3.14159265f;

float Hz(int midi) {
    return 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f);
}

struct Note {
    float beat;  // start, in beats from the loop's start
    float beats; // length
    int midi;
    float gain;
};

// Adds one note; a note that runs past the end wraps to the start, so the loop has no seam.
void Add(std::vector<float>& out, const Note& n, float secondsPerBeat, int voice) {
    const float start = n.beat * secondsPerBeat, length = n.beats * secondsPerBeat;
    const float f = Hz(n.midi);
    const size_t total = out.size();
    const size_t first = size_t(start * kSampleRate), count = size_t(length * kSampleRate);
    for (size_t i = 0; i < count; ++i) {
        const float t = float(i) / kSampleRate;
        float v = 0;
        if (voice == 0) { // marimba: a struck bar, its fourth harmonic fading first
            v = (std::sin(2 * kPi * f * t) + 0.3f * std::sin(2 * kPi * 4 * f * t) * std::exp(-t * 18)) *
                std::exp(-t * 5.5f);
        } else if (voice == 1) { // pad: two detuned triangles, slow in and out
            auto tri = [](float phase) { return 2 * std::fabs(2 * (phase - std::floor(phase + 0.5f))) - 1; };
            const float env = std::min({1.0f, t / 0.6f, (length - t) / 0.6f});
            v = 0.5f * (tri(f * t) + tri(f * 1.004f * t)) * std::max(env, 0.0f);
        } else { // plucked bass
            v = std::sin(2 * kPi * f * t + 0.6f * std::sin(2 * kPi * f * t)) * std::exp(-t * 3.0f);
        }
        // A few milliseconds of fade at both ends keep every note free of clicks.
        const float edge = std::min({1.0f, t / 0.004f, (length - t) / 0.01f});
        out[(first + i) % total] += v * n.gain * std::max(edge, 0.0f);
    }
}
} // namespace

float LoopSeconds() {
    return float(kBars * 4) * 60.0f / kBeatsPerMinute;
}

std::shared_ptr<AudioClip> Compose() {
    const float spb = 60.0f / kBeatsPerMinute;
    auto clip = std::make_shared<AudioClip>();
    clip->name = "IslandTune";
    clip->channels = 1;
    clip->sampleRate = kSampleRate;
    clip->samples.assign(size_t(LoopSeconds() * kSampleRate), 0.0f);

    // Two bars each of C, A minor, F and G.
    const int roots[] = {48, 45, 41, 43};
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int c = 0; c < 4; ++c) {
        const float at = float(c) * 8;
        for (int m : chords[c])
            Add(clip->samples, {at, 8, m, 0.05f}, spb, 1);
        for (int b = 0; b < 8; b += 2) {
            Add(clip->samples, {at + float(b), 1.5f, roots[c], 0.16f}, spb, 2);
            Add(clip->samples, {at + float(b) + 1.5f, 0.5f, roots[c] + 7, 0.09f}, spb, 2);
        }
    }
    // The melody on the C major pentatonic, in eighths and quarters.
    const Note melody[] = {
        {0, 1, 72, 0.2f},         {1, 0.5f, 76, 0.16f},     {1.5f, 0.5f, 79, 0.16f}, {2, 1.5f, 76, 0.2f},
        {4, 1, 74, 0.18f},        {5, 0.5f, 72, 0.15f},     {5.5f, 0.5f, 74, 0.15f}, {6, 2, 76, 0.2f},
        {8, 1, 76, 0.2f},         {9, 0.5f, 72, 0.15f},     {9.5f, 0.5f, 69, 0.15f}, {10, 1.5f, 72, 0.2f},
        {12, 1, 69, 0.18f},       {13, 1, 72, 0.16f},       {14, 2, 76, 0.2f},       {16, 1, 77, 0.18f},
        {17, 0.5f, 76, 0.15f},    {17.5f, 0.5f, 74, 0.15f}, {18, 1.5f, 72, 0.2f},    {20, 1, 69, 0.17f},
        {21, 1, 72, 0.16f},       {22, 2, 74, 0.19f},       {24, 1, 74, 0.2f},       {25, 0.5f, 79, 0.16f},
        {25.5f, 0.5f, 76, 0.16f}, {26, 1.5f, 74, 0.2f},     {28, 1, 71, 0.18f},      {29, 0.5f, 74, 0.15f},
        {29.5f, 0.5f, 79, 0.15f}, {30, 2, 74, 0.19f},
    };
    for (const Note& n : melody)
        Add(clip->samples, n, spb, 0);
    // Gentle headroom: the loudest moment sits at 0.7.
    float peak = 0;
    for (float s : clip->samples)
        peak = std::max(peak, std::fabs(s));
    if (peak > 0)
        for (float& s : clip->samples)
            s *= 0.7f / peak;
    return clip;
}

} // namespace bramble::IslandTune
