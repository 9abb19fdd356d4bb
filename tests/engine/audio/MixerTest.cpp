/*
 * Checks sound from raw mixing up to playback on a game object. The MixerTest cases hand voices
 * straight to Mixer::Render and compare samples, which makes volume, pitch, resampling, looping
 * and limiting exact to predict. The AudioSourceTest cases go through a source component and its
 * audio module, either by mixing a buffer directly or by stepping the device so that frame time
 * moves playback on. The AudioClipTest cases cover how clips come about: envelopes, seeded noise
 * and WAV files.
 */
#include "engine/audio/Mixer.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace bramble {
namespace {

// A flat signal makes the output independent of the read position, so gain can be checked on any
// frame. The buffer is interleaved and holds frames times channels samples.
std::shared_ptr<AudioClip> Constant(float value, int frames, int channels = 1, int rate = 48000) {
    auto c = std::make_shared<AudioClip>();
    c->channels = channels;
    c->sampleRate = rate;
    c->samples.assign(size_t(frames * channels), value);
    return c;
}

// Sign changes of the left channel, a stand-in for the played frequency.
int Crossings(const std::vector<float>& buf, int channels) {
    // Starts at the second frame because each sample is compared with the one a frame earlier.
    // Zero counts as positive, so touching zero from above is no crossing. A sine gives two
    // crossings per period.
    int n = 0;
    for (size_t i = size_t(channels); i < buf.size(); i += size_t(channels))
        if ((buf[i] >= 0) != (buf[i - size_t(channels)] >= 0)) ++n;
    return n;
}

TEST(MixerTest, VolumeScalesAndMonoFillsBothChannels) {
    struct Case {
        float volume, master, expected;
    };
    // The expected value is 0.5 times volume times master. The last case shows the upper limit:
    // volume 2 is treated as 1 and gives 0.5, not 1.
    for (Case c : {Case{1, 1, 0.5f}, {0.5f, 1, 0.25f}, {1, 0.5f, 0.25f}, {0, 1, 0}, {2, 1, 0.5f}}) {
        // The voice starts at position 0, does not loop and is already playing. A buffer of 200
        // floats holds 100 stereo frames.
        Voice v{Constant(0.5f, 1000), 0, c.volume, 1, false, true};
        std::vector<float> out(200);
        Mixer::Render({&v}, out.data(), 100, 2, 48000, c.master);
        for (float s : out)
            ASSERT_FLOAT_EQ(s, c.expected) << "volume " << c.volume << " master " << c.master;
    }
}

TEST(MixerTest, PitchChangesFrequencyAndLength) {
    auto tone = AudioClip::Tone(1000, 0.1f, Waveform::Sine, Envelope{0, 0, 1, 0}, 0.5f);
    ASSERT_EQ(tone->Frames(), 4800);
    // Half of the 4800 clip frames are rendered, so at normal pitch the voice ends mid clip. Pitch
    // 2 uses up all 4800, and pitch 0.5 only 1200.
    std::vector<float> normal(2 * 2400), high(2 * 2400), low(2 * 2400);
    Voice a{tone, 0, 1, 1.0f, false, true}, b{tone, 0, 1, 2.0f, false, true},
        c{tone, 0, 1, 0.5f, false, true};
    Mixer::Render({&a}, normal.data(), 2400, 2, 48000, 1);
    Mixer::Render({&b}, high.data(), 2400, 2, 48000, 1);
    Mixer::Render({&c}, low.data(), 2400, 2, 48000, 1);
    int n = Crossings(normal, 2);
    EXPECT_NEAR(n, 100, 2); // 1000 Hz over 50 ms
    EXPECT_NEAR(Crossings(high, 2), 2 * n, 3);
    EXPECT_NEAR(Crossings(low, 2), n / 2, 3);
    // Twice the speed: the whole clip fits in 2400 output frames and the voice is done.
    EXPECT_FALSE(b.playing);
    EXPECT_TRUE(a.playing);
    EXPECT_NEAR(a.position, 2400, 1e-6);
}

TEST(MixerTest, ResamplesClipsOfAnotherRate) {
    // A 24 kHz clip lasting 0.1 s still lasts 0.1 s at a 48 kHz output.
    Voice v{Constant(0.25f, 2400, 1, 24000), 0, 1, 1, false, true};
    std::vector<float> out(2 * 6000);
    Mixer::Render({&v}, out.data(), 6000, 2, 48000, 1);
    // Each output frame advances half a clip frame, so 2400 clip frames last 4800 output frames.
    // Frame 4700 still reads the clip, and frame 4810 lies past its end and must be silent. The
    // factor 2 skips to the left sample of a frame.
    EXPECT_NEAR(out[2 * 4700], 0.25f, 1e-6);
    EXPECT_FLOAT_EQ(out[2 * 4810], 0.0f);
    EXPECT_FALSE(v.playing);
}

TEST(MixerTest, LoopsWrapAndLoudSumsAreLimited) {
    // Two voices at 0.8 add up to 1.6, which must come out as 1.0. An unlimited sum or a gap at
    // the loop seam would fail the check on each sample.
    Voice a{Constant(0.8f, 100), 0, 1, 1, true, true}, b{Constant(0.8f, 100), 0, 1, 1, true, true};
    std::vector<float> out(2 * 1000);
    Mixer::Render({&a, &b}, out.data(), 1000, 2, 48000, 1);
    EXPECT_TRUE(a.playing);
    for (float s : out)
        ASSERT_FLOAT_EQ(s, 1.0f);
    EXPECT_NEAR(a.position, 0, 1e-6); // 1000 frames is ten whole loops
}

class AudioSourceTest : public ::testing::Test {
protected:
    // The module is added before the source, so it is already on the device when the component is
    // created. The device must be declared before the reference to its module.
    AudioSourceTest() : device_(Options()), audio_(device_.AddModule<AudioModule>(device_, true)) {
        GameObject* g = device_.CreateObject("Speaker");
        source_ = g->AddComponent<AudioSource>();
    }
    // Static because it runs in the initializer of the device, before the members exist.
    static DeviceOptions Options() {
        DeviceOptions o;
        o.dataDir = std::filesystem::temp_directory_path() / "bramble-audio-test";
        o.echoLog = false;
        o.logToDataFolder = false;
        o.seed = 1;
        return o;
    }
    std::vector<float> Mix(int frames) {
        // The buffer is filled with 7 so that silence has to be written. A mixer that returned
        // early would leave the 7s behind and fail.
        std::vector<float> out(size_t(frames) * AudioModule::kChannels, 7.0f);
        audio_.MixInto(out.data(), frames);
        return out;
    }
    Device device_;
    AudioModule& audio_;
    AudioSource* source_ = nullptr;
};

TEST_F(AudioSourceTest, StoppedOrMutedSourceRendersSilence) {
    // One second of sound, far more than the few hundred frames mixed here, so silence cannot come
    // from the clip running out.
    source_->clip = Constant(0.5f, 48000);
    for (float s : Mix(256))
        ASSERT_EQ(s, 0.0f) << "never played";
    source_->Play();
    EXPECT_FLOAT_EQ(Mix(16)[0], 0.5f);
    source_->Stop();
    EXPECT_FALSE(source_->IsPlaying());
    for (float s : Mix(256))
        ASSERT_EQ(s, 0.0f) << "stopped";
    source_->Play();
    source_->mute = true;
    for (float s : Mix(256))
        ASSERT_EQ(s, 0.0f) << "muted";
    // Mute is cleared first, so the silence that follows can only come from disabling the source.
    source_->mute = false;
    source_->SetEnabled(false);
    EXPECT_FALSE(source_->IsPlaying()) << "disabling stops the sound";
    for (float s : Mix(256))
        ASSERT_EQ(s, 0.0f) << "disabled";
}

TEST_F(AudioSourceTest, NullDeviceAdvancesByFrameTimeUntilTheClipEnds) {
    EXPECT_FALSE(audio_.HasDevice());
    source_->clip = Constant(0.1f, 24000); // 0.5 s
    source_->Play();
    // The clip lasts 30 frames of 1/60 s. After 29 it must still play; two more are stepped so
    // that rounding at the exact end does not matter.
    for (int i = 0; i < 29; ++i)
        device_.Step(1.0f / 60.0f);
    EXPECT_TRUE(source_->IsPlaying());
    EXPECT_NEAR(source_->Time(), 29.0f / 60.0f, 1e-3);
    device_.Step(1.0f / 60.0f);
    device_.Step(1.0f / 60.0f);
    EXPECT_FALSE(source_->IsPlaying());

    // At pitch 2 the clip lasts 0.25 s, which is 15 frames. Still playing after 14 also shows that
    // Play started again from the beginning.
    source_->pitch = 2.0f;
    source_->Play();
    for (int i = 0; i < 14; ++i)
        device_.Step(1.0f / 60.0f);
    EXPECT_TRUE(source_->IsPlaying());
    device_.Step(1.0f / 60.0f);
    device_.Step(1.0f / 60.0f);
    EXPECT_FALSE(source_->IsPlaying()) << "twice the pitch ends in half the time";

    source_->pitch = 1.0f;
    source_->loop = true;
    source_->Play();
    // 120 frames are two seconds, four times the clip length.
    for (int i = 0; i < 120; ++i)
        device_.Step(1.0f / 60.0f);
    EXPECT_TRUE(source_->IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsLayerOverTheMainClipAndAreBounded) {
    source_->clip = Constant(0.25f, 48000);
    source_->Play();
    source_->PlayOneShot(Constant(0.25f, 100), 0.5f);
    auto out = Mix(200);
    // The main clip gives 0.25 and the shot 0.25 times 0.5, together 0.375. The shot is 100 frames
    // long, so frame 150 holds the main clip alone.
    EXPECT_FLOAT_EQ(out[0], 0.375f);
    EXPECT_FLOAT_EQ(out[2 * 150], 0.25f);
    EXPECT_EQ(source_->OneShotsPlaying(), 0) << "finished shots are dropped";
    // Nothing is mixed between these calls, so no shot can finish and the count is held down by
    // the limit alone.
    for (int i = 0; i < 40; ++i)
        source_->PlayOneShot(Constant(0.01f, 48000));
    EXPECT_EQ(source_->OneShotsPlaying(), int(AudioSource::kMaxOneShots));
}

TEST(AudioClipTest, EnvelopeShapesTheSound) {
    // For a sound of 1 s the level rises to 1 by 0.1 s, falls to 0.5 by 0.2 s and holds. The
    // release starts at 0.8 s, so 0.9 s is halfway down from 0.5, which is 0.25.
    Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
    EXPECT_FLOAT_EQ(e.At(0, 1), 0.0f);
    EXPECT_NEAR(e.At(0.05f, 1), 0.5f, 1e-5);
    EXPECT_NEAR(e.At(0.1f, 1), 1.0f, 1e-5);
    EXPECT_NEAR(e.At(0.5f, 1), 0.5f, 1e-5);
    EXPECT_NEAR(e.At(0.9f, 1), 0.25f, 1e-5);
    EXPECT_FLOAT_EQ(e.At(1.5f, 1), 0.0f);
    auto a = AudioClip::Noise(0.1f, 42), b = AudioClip::Noise(0.1f, 42), c = AudioClip::Noise(0.1f, 43);
    EXPECT_EQ(a->samples, b->samples);
    EXPECT_NE(a->samples, c->samples);
}

void WriteWav16(const std::filesystem::path& path, int channels, int rate, const std::vector<int16_t>& data) {
    std::ofstream f(path, std::ios::binary);
    // Numbers are copied from memory as they are, so the file is valid WAV only when the host is
    // little-endian.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t bytes = uint32_t(data.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: a 44 byte header less 8 is 36, plus the
    // samples.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    // Bytes per second, then bytes per frame: 22050 Hz stereo gives 88200 and 4.
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(bytes));
}

TEST(AudioClipTest, LoadsWavAsFloatAndRefusesBrokenFiles) {
    auto dir = std::filesystem::temp_directory_path() / "bramble-wav-test";
    std::filesystem::create_directories(dir);
    // Four samples in two channels are two frames. 16384 is half of the 16 bit range and loads as
    // about 0.5.
    WriteWav16(dir / "stereo.wav", 2, 22050, {16384, -16384, 0, 32767});
    std::string error;
    auto clip = AudioClip::LoadWav(dir / "stereo.wav", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->sampleRate, 22050);
    ASSERT_EQ(clip->Frames(), 2);
    EXPECT_NEAR(clip->samples[0], 0.5f, 1e-3);
    EXPECT_NEAR(clip->samples[1], -0.5f, 1e-3);
    EXPECT_NEAR(clip->samples[3], 1.0f, 1e-3);

    // The text starts with RIFF, so a check of the first four bytes alone would accept it. The
    // temporary stream closes at the end of the statement, before the file is loaded.
    std::ofstream(dir / "broken.wav") << "RIFF not really a wave file";
    EXPECT_FALSE(AudioClip::LoadWav(dir / "broken.wav", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(AudioClip::LoadWav(dir / "missing.wav", error));
}

TEST(AudioClipTest, EveryShippedSoundLoads) {
    auto dir = std::filesystem::path(BRAMBLE_SOURCE_DIR) / "content" / "sounds";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no content/sounds folder in this tree";
    int loaded = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        if (f.path().extension() != ".wav") continue;
        std::string error;
        auto clip = AudioClip::LoadWav(f.path(), error);
        ASSERT_TRUE(clip) << error;
        EXPECT_GT(clip->Length(), 0.01f) << f.path();
        float peak = 0;
        for (float s : clip->samples)
            peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.01f) << f.path() << " is silent";
        EXPECT_LE(peak, 1.0f) << f.path();
        ++loaded;
    }
    // Without this the test would pass on a folder that holds no WAV files.
    EXPECT_GT(loaded, 0);
}

} // namespace
} // namespace bramble
