/*
 * Checks the scale, fade and pulse effects and the game's sounds inside a started game, by
 * stepping frames and reading the objects after each. Durations are counted in frames of a
 * sixtieth of a second and compared with the expected seconds, with a few frames of slack. The
 * effects run on across frames after the call that starts them, so a test has to keep stepping
 * until the end state shows. The sound tests use the player's own sound handler, which exists once
 * the game is playing.
 */
#include "engine/ui/Image.h"
#include "presentation/EffectsHandler.h"
#include "presentation/GameSfxManager.h"
#include "presentation/UIPulse.h"
#include "support/GameScenario.h"
#include <algorithm>

namespace bramble {
namespace {

// The directory is declared before the game so that it is destroyed after it; the game still has
// its files while it shuts down.
class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = std::make_unique<test::GameDevice>(dir_.Path());
        game_->Start();
        ASSERT_TRUE(game_->UntilPlaying());
    }
    // The scale given here is the one an appearing panel must come back to, so the tests use
    // values other than 1 where that matters.
    GameObject* Panel(Vector3 scale) {
        return game_->With([&] {
            GameObject* g = game_->device().CreateObject("Panel");
            g->transform().SetLocalScale(scale);
            return g;
        });
    }
    // Calls f after each frame, so f sees the state that frame left behind.
    template <class F> void Each(int frames, F&& f) {
        for (int i = 0; i < frames; ++i) {
            game_->Step();
            f();
        }
    }

    test::TempDir dir_;
    std::unique_ptr<test::GameDevice> game_;
};

TEST_F(Effects, AppearingGrowsFromNothingPastItsScaleAndSettlesOnIt) {
    struct Case {
        void (*appear)(GameObject*);
        float seconds;
    };
    for (Case c :
         {Case{EffectsHandler::ScaleUpAndAppear, 0.25f}, Case{EffectsHandler::ScaleUpAndAppearSlow, 1.0f}}) {
        GameObject* panel = Panel({2, 2, 2});
        game_->With([&] { c.appear(panel); });
        // The zero is set within the call itself, so the panel is never drawn at full size before
        // it starts to grow.
        EXPECT_EQ(panel->transform().LocalScale().x, 0.0f);
        float peak = 0;
        int frames = 0;
        // The comparison is exact on purpose: the animation must land on its scale, not near it.
        // The limit of 200 frames, over three seconds, ends the loop if it never does.
        while (panel->transform().LocalScale().x != 2.0f && frames < 200) {
            game_->Step();
            ++frames;
            peak = std::max(peak, panel->transform().LocalScale().x);
        }
        EXPECT_GT(peak, 2.0f) << "the ease overshoots";
        EXPECT_EQ(panel->transform().LocalScale().y, 2.0f);
        // 0.25 s is 15 frames and the slack is 2.5, so 13 to 17 frames pass.
        EXPECT_NEAR(frames / 60.0f, c.seconds, 2.5f / 60.0f);
    }
}

TEST_F(Effects, DisappearingShrinksToNothingThenActs) {
    using Disappear = void (*)(GameObject*, std::function<void()>);
    for (auto [disappear, seconds] :
         {std::pair<Disappear, float>{EffectsHandler::ScaleDownAndDisappear, 0.1f},
          std::pair<Disappear, float>{EffectsHandler::ScaleDownAndDisappearSlow, 0.3f}}) {
        GameObject* panel = Panel({1.5f, 1.5f, 1.5f});
        int ended = 0;
        game_->With([&] { disappear(panel, [&] { ++ended; }); });
        int frames = 0;
        while (!ended && frames < 100) {
            game_->Step();
            ++frames;
            // The scale may reach zero only in the frame that runs the callback; until then
            // something must still be visible.
            if (!ended) {
                EXPECT_GT(panel->transform().LocalScale().x, 0.0f);
            }
        }
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(panel->transform().LocalScale().x, 0.0f);
        EXPECT_NEAR(frames / 60.0f, seconds, 2.5f / 60.0f);
    }
}

TEST_F(Effects, FadingAnImageLowersOnlyItsAlphaToExactlyZero) {
    Image* image = game_->With([&] {
        GameObject* g = game_->device().CreateObject("Background");
        auto* img = g->AddComponent<Image>();
        img->color = {0.2f, 0.4f, 0.6f, 0.8f};
        return img;
    });
    // The fade is a routine and needs a component to run on; the player serves as its host.
    game_->With([&] { game_->Player()->StartRoutine(EffectsHandler::FadeOutImage(image)); });
    EXPECT_TRUE(game_->device().GetLog().Contains("Startin"));
    float previous = 0.8f;
    game_->Step(22);
    EXPECT_LT(image->color.a, previous);
    EXPECT_GT(image->color.a, 0.0f);
    // 22 frames are 0.367 s of a 0.75 s fade, so about 51% of the starting 0.8 is left: 0.41.
    EXPECT_NEAR(image->color.a, 0.8f * (1.0f - 22.0f / 60.0f / 0.75f), 0.03f);
    // 52 frames in all are 0.87 s, past the end of the fade at 45 frames.
    game_->Step(30);
    EXPECT_EQ(image->color.a, 0.0f);
    EXPECT_EQ(image->color.r, 0.2f);
    EXPECT_EQ(image->color.g, 0.4f);
    EXPECT_EQ(image->color.b, 0.6f);
}

TEST_F(Effects, APulseBreathesOnRealTimeAlsoWhileTheGameIsStopped) {
    GameObject* badge = Panel({1, 1, 1});
    auto* pulse = game_->With([&] {
        badge->AddComponent<RectTransform>();
        auto* p = badge->AddComponent<UIPulse>();
        p->pulseSpeed = 6;
        p->pulseAmount = 0.2f;
        return p;
    });
    // Game time stands still from here, so a pulse driven by it would keep one size.
    game_->device().GetTime().timeScale = 0;
    float lo = 10, hi = 0;
    Each(120, [&] {
        float s = badge->transform().LocalScale().x;
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    });
    // The test never sets uiElement; the pulse has to find the RectTransform on its own object.
    EXPECT_EQ(pulse->uiElement.Get(), badge->GetComponent<RectTransform>());
    EXPECT_LT(lo, 0.85f);
    EXPECT_GT(hi, 1.15f);
    // With an amount of 0.2 the scale stays within 0.8 and 1.2. The two checks above make sure it
    // also comes close to both ends.
    EXPECT_GE(lo, 0.8f - 1e-4f);
    EXPECT_LE(hi, 1.2f + 1e-4f);
}

TEST_F(Effects, FootstepsPlayAtPitchesInRangeAndStopWhenDriving) {
    PlayerHandler* player = game_->Player();
    GameSfxManager* sfx = player->soundhandler.Get();
    ASSERT_NE(sfx, nullptr);
    ASSERT_TRUE(sfx->FootstepSound);
    // The wide range makes two equal pitches in a row very unlikely, which lets the loop below
    // count a step at each change of pitch.
    sfx->pitchMin = 0.01f;
    sfx->pitchMax = 1.99f;
    // A standing player's walking tick would end the footsteps at once.
    player->SetEnabled(false);
    Ref<PlayerHandler> walker(player);
    game_->With([&] {
        // The walker is two functions: whether to stop because the player drives, and the delay
        // between steps. The Ref lets the first one notice a player that is gone.
        sfx->StartRoutine(sfx->Playermovingsfx(
            GameSfxManager::Walker{[walker] { return walker && walker->IsDriving; }, [] { return 0.25f; }}));
    });
    float lo = 10, hi = 0;
    int steps = 0;
    float lastPitch = -1;
    Each(600, [&] {
        float p = sfx->PlayerAudioSource->pitch;
        if (p != lastPitch) {
            ++steps;
            lastPitch = p;
        }
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    });
    EXPECT_GE(lo, 0.01f);
    EXPECT_LE(hi, 1.99f);
    // 600 frames are 10 s, and 10 / 0.25 gives 40 steps.
    EXPECT_NEAR(steps, 40, 3) << "one step every StepDelay (0.25 s)";
    EXPECT_EQ(sfx->PlayerAudioSource->clip, sfx->FootstepSound);

    player->IsDriving = true;
    // 16 frames are 0.27 s, just over one step delay, so the routine has woken at least once and
    // seen that the player drives.
    game_->Step(16);
    EXPECT_FALSE(sfx->IsPlayerMoving);
    EXPECT_FALSE(sfx->PlayerAudioSource->clip);
}

TEST_F(Effects, TheGameSoundsAreLoadedAndTheInteractionSkipsItsFirstTenth) {
    GameSfxManager* sfx = game_->Player()->soundhandler.Get();
    for (const Ref<AudioSource>* s :
         {&sfx->PurchaseAudioSource, &sfx->SellAudioSource, &sfx->InterractAudioSource,
          &sfx->StartCarAudioSource, &sfx->CarIddleAudioSource, &sfx->CarRevAudioSource, &sfx->EventBegin,
          &sfx->ZoneBegin}) {
        // Asserted rather than expected, because the next lines read through the source and its
        // clip.
        ASSERT_TRUE(*s);
        ASSERT_TRUE((*s)->clip);
        EXPECT_GT((*s)->clip->Length(), 0.05f) << (*s)->clip->name;
    }
    EXPECT_FALSE(game_->device().GetLog().Contains("could not be read")) << "every sound file is shipped";
    EXPECT_TRUE(sfx->CarIddleAudioSource->loop);
    EXPECT_TRUE(sfx->CarRevAudioSource->loop);

    sfx->InterractSfx();
    EXPECT_TRUE(sfx->InterractAudioSource->IsPlaying());
    EXPECT_NEAR(sfx->InterractAudioSource->Time(), 0.1f, 1e-3f);
    sfx->EventStart();
    EXPECT_TRUE(sfx->EventBegin->IsPlaying());
    sfx->ZoneFoundStart();
    EXPECT_TRUE(sfx->ZoneBegin->IsPlaying());
    sfx->StartCar();
    EXPECT_FALSE(sfx->StartCarAudioSource->IsPlaying());
}

} // namespace
} // namespace bramble
