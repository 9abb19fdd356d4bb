/*
 * Checks the composed music loop as raw samples, then the component that plays it on a device. The
 * clip tests need no device at all; the playback tests build a bare one with an audio module and
 * step it by hand, because the component takes up the volume setting as frames pass. Sound output
 * comes from SDL's dummy driver, so no sound hardware is needed.
 */
#include "presentation/BackgroundMusic.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Device.h"
#include "presentation/GameSettings.h"
#include "presentation/IslandTune.h"
#include "support/TestDevice.h"
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace bramble {
namespace {

TEST(IslandTune, TheLoopIsEightBarsLongAudibleThroughoutUnclippedAndWithoutASeam) {
    auto clip = IslandTune::Compose();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels, 1);
    // Eight bars of four beats at 100 beats a minute: 32 * 0.6 s = 19.2 s.
    EXPECT_NEAR(clip->Length(), 8 * 4 * 60.0f / 100.0f, 0.01f);
    float peak = 0;
    for (float s : clip->samples) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_NEAR(peak, 0.7f, 0.01f);
    // Every second of the loop has music in it.
    const size_t second = size_t(clip->sampleRate);
    // Measures the loudness (root mean square) of whole seconds only, so the last 0.2 s of the
    // 19.2 s loop is left out.
    for (size_t start = 0; start + second <= clip->samples.size(); start += second) {
        double sum = 0;
        for (size_t i = start; i < start + second; ++i)
            sum += double(clip->samples[i]) * clip->samples[i];
        EXPECT_GT(std::sqrt(sum / double(second)), 0.02) << "second " << start / second;
    }
    // Playing on from the end into the start makes no click: neighbouring samples stay close.
    float jump = std::fabs(clip->samples.back() - clip->samples.front());
    // The largest step between neighbours inside the loop is the yardstick for the step across the
    // seam.
    float largest = 0;
    for (size_t i = 1; i < clip->samples.size(); ++i)
        largest = std::max(largest, std::fabs(clip->samples[i] - clip->samples[i - 1]));
    EXPECT_LE(jump, largest * 1.5f);
}

TEST(BackgroundMusic, PlaysInALoopAtTheMusicVolumeAndFollowsAChangeAtOnce) {
    // Must be set before the audio module is added, since SDL reads it when it opens the sound
    // device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::TempDir dir;
    Device device(test::QuietOptions(dir.Path()));
    Device::Scope scope(device);
    auto& audio = device.AddModule<AudioModule>(device, false);
    ASSERT_TRUE(audio.HasDevice()) << "the dummy sound driver opens a device";
    GameSettings::Of(device).musicVolume = 0.5f;
    auto* music = device.CreateObject("Music")->AddComponent<BackgroundMusic>();
    device.Step(1 / 60.0f);
    AudioSource* source = music->Source();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(source->loop);
    EXPECT_FLOAT_EQ(source->volume, music->volume * 0.5f);
    GameSettings::Of(device).musicVolume = 0.0f;
    device.Step(1 / 60.0f);
    EXPECT_FLOAT_EQ(source->volume, 0.0f);
    GameSettings::Of(device).musicVolume = 1.0f;
    device.Step(1 / 60.0f);
    EXPECT_FLOAT_EQ(source->volume, music->volume);
    // Volume zero silences the source without stopping it, so turning the music up again needs no
    // restart.
    EXPECT_TRUE(source->IsPlaying());
}

TEST(BackgroundMusic, AHeadlessDevicePlaysNone) {
    test::TempDir dir;
    Device device(test::QuietOptions(dir.Path()));
    Device::Scope scope(device);
    device.AddModule<AudioModule>(device, true);
    auto* music = device.CreateObject("Music")->AddComponent<BackgroundMusic>();
    device.Step(1 / 60.0f);
    EXPECT_EQ(music->Source(), nullptr);
    // No AudioSource is created at all, rather than one that stays silent.
    EXPECT_TRUE(device.FindObjectsOfType<AudioSource>().empty());
}

} // namespace
} // namespace bramble
