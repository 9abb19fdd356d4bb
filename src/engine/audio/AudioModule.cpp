/*
 * Turns the playing voices of registered sources into sound queued on an SDL device. Each frame's
 * elapsed time becomes a count of output frames; the sources list their voices, the mixer renders
 * or merely advances them, and finished shots are then dropped. Source pointers are raw and not
 * owned, so a source must unregister before it is deleted.
 */
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include <SDL.h>
#include <algorithm>

namespace bramble {

namespace {
// About three frames at 60 Hz: enough to ride out a slow frame, short enough to feel instant.
constexpr int kTargetQueuedFrames = AudioModule::kSampleRate / 20;
} // namespace

AudioModule::AudioModule(Device& device, bool headless) : device_(device) {
    if (headless) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        device.GetLog().Warning(Str("no sound: SDL audio cannot start: ", SDL_GetError()));
        return;
    }
    audioInit_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 1024;
    // No callback is set in want, which is what lets SDL_QueueAudio feed the device; allowing no
    // changes makes SDL convert if the hardware format differs.
    deviceId_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!deviceId_) {
        device.GetLog().Warning(Str("no sound: no audio device opens: ", SDL_GetError()));
        return;
    }
    SDL_PauseAudioDevice(deviceId_, 0);
}

AudioModule::~AudioModule() {
    if (deviceId_) SDL_CloseAudioDevice(deviceId_);
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioModule::Register(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioModule::Unregister(AudioSource* s) {
    std::erase(sources_, s);
}

void AudioModule::MixInto(float* out, int frames) {
    voices_.clear();
    for (AudioSource* s : sources_)
        s->CollectVoices(voices_);
    Mixer::Render(voices_, out, frames, kChannels, kSampleRate, masterVolume);
    // voices_ points into the sources' own storage, so shots may be erased only after rendering.
    for (AudioSource* s : sources_)
        s->DropFinished();
}

void AudioModule::OnFrameEnd(Device& device) {
    // Sound runs on real time: a paused game (time scale 0) still finishes its clicks.
    pendingFrames_ += double(device.GetTime().unscaledDeltaTime) * kSampleRate;
    int frames = int(pendingFrames_);
    // The fraction carries over: a frame worth 333.33 samples renders 333 and keeps 0.33.
    pendingFrames_ -= frames;
    if (!deviceId_) {
        voices_.clear();
        for (AudioSource* s : sources_)
            s->CollectVoices(voices_);
        for (Voice* v : voices_)
            Mixer::Advance(*v, frames, kSampleRate);
        for (AudioSource* s : sources_)
            s->DropFinished();
        return;
    }
    // SDL counts bytes, eight per stereo frame here. With 800 frames due and an empty queue, 2400
    // are rendered; above 7200 queued, none are and voices stand still.
    int queued = int(SDL_GetQueuedAudioSize(deviceId_) / (sizeof(float) * kChannels));
    // Keep the device's queue near its target whatever the frame rate does.
    if (queued + frames < kTargetQueuedFrames) frames = kTargetQueuedFrames - queued;
    if (queued > 3 * kTargetQueuedFrames) frames = 0;
    if (frames <= 0) return;
    buffer_.resize(size_t(frames) * kChannels);
    MixInto(buffer_.data(), frames);
    if (SDL_QueueAudio(deviceId_, buffer_.data(), Uint32(buffer_.size() * sizeof(float))) != 0)
        device_.GetLog().Warning(Str("audio queue failed: ", SDL_GetError()));
}

} // namespace bramble
