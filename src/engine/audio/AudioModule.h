#pragma once
#include "engine/audio/Mixer.h"
#include "engine/core/DeviceModule.h"
#include <cstdint>
#include <vector>

namespace bramble {

class AudioSource;
class Device;

// Mixes every playing audio source once per frame (after the late ticks) and queues the result on
// the SDL audio device from the main thread, so no game state is shared with the audio thread.
// Headless, or when no device opens, it is a null device: sources still advance by frame time.
class AudioModule : public DeviceModule {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    AudioModule(Device& device, bool headless);
    ~AudioModule() override;
    AudioModule(const AudioModule&) = delete;
    AudioModule& operator=(const AudioModule&) = delete;
    int Order() const override { return 90; }
    void OnFrameEnd(Device& device) override;

    bool HasDevice() const { return deviceId_ != 0; }
    float masterVolume = 1.0f;

    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    const std::vector<AudioSource*>& Sources() const { return sources_; }
    // Renders `frames` frames of every playing source into out (interleaved stereo).
    void MixInto(float* out, int frames);

private:
    Device& device_;
    uint32_t deviceId_ = 0;
    bool audioInit_ = false;
    double pendingFrames_ = 0;
    std::vector<AudioSource*> sources_;
    std::vector<Voice*> voices_;
    std::vector<float> buffer_;
};

} // namespace bramble
