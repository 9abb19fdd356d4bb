#pragma once
#include "engine/audio/AudioClip.h"
#include <memory>

namespace bramble {

// The game's background tune, made on the device: a light marimba melody over soft pads and a
// plucked bass in C major, I-vi-IV-V, 100 beats a minute. Eight bars that loop without a seam.
namespace IslandTune {
inline constexpr float kBeatsPerMinute = 100;
inline constexpr int kBars = 8;
inline constexpr int kSampleRate = 32000;
// Seconds of one pass of the loop.
float LoopSeconds();
std::shared_ptr<AudioClip> Compose();
} // namespace IslandTune

} // namespace bramble
