/*
 * Composes the island tune once, loops it on a source added to its own object, and keeps that
 * source's volume tied to the settings.
 */
#include "presentation/BackgroundMusic.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Device.h"
#include "presentation/GameSettings.h"
#include "presentation/IslandTune.h"

namespace bramble {

void BackgroundMusic::OnFirstFrame() {
    auto* audio = device().GetModule<AudioModule>();
    if (!audio || !audio->HasDevice()) return;
    auto* source = gameObject().AddComponent<AudioSource>();
    source->clip = IslandTune::Compose();
    source->loop = true;
    source_ = source;
    // Sets the volume before playback starts, so the first sound already follows the settings.
    OnFrame();
    source->Play();
}

void BackgroundMusic::OnFrame() {
    if (AudioSource* s = source_.Get()) s->volume = volume * GameSettings::Of(device()).musicVolume;
}

} // namespace bramble
