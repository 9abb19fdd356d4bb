#pragma once
#include "engine/core/DeviceModule.h"
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace bramble {

class AudioClip;
class Device;

// The game's sound effects from content/sounds, each read once per device. A sound whose file is
// missing or broken is logged and replaced by a short tone, so the game still gives feedback.
class SoundBank : public DeviceModule {
public:
    static SoundBank& Of(Device& device);

    std::shared_ptr<AudioClip> Get(Device& device, const std::string& name);

private:
    std::map<std::string, std::shared_ptr<AudioClip>> clips_;
};

} // namespace bramble
