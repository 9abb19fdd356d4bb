/*
 * Finds or creates the bank among the device's modules and serves clips from a map by name, filled
 * on first request.
 */
#include "content/SoundBank.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Device.h"
#include "engine/platform/ContentFolder.h"
#include <cstdlib>

namespace bramble {

namespace fs = std::filesystem;

SoundBank& SoundBank::Of(Device& device) {
    if (auto* bank = device.GetModule<SoundBank>()) return *bank;
    return device.AddModule<SoundBank>();
}

std::shared_ptr<AudioClip> SoundBank::Get(Device& device, const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    fs::path file = ContentFolder() / "sounds" / (name + ".wav");
    std::string error;
    std::shared_ptr<AudioClip> clip = AudioClip::LoadWav(file, error);
    if (!clip) {
        device.GetLog().Warning(
            Str("sound \"", name, "\" could not be read (", error, "); a tone plays instead"));
        clip = AudioClip::Tone(660.0f, 0.12f);
    }
    clip->name = name;
    // The replacement tone is stored too, so a failed file is neither read nor logged again by
    // this bank. Callers share the stored clip, so a change to it reaches them all.
    clips_[name] = clip;
    return clip;
}

} // namespace bramble
