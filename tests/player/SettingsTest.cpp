/*
 * Drives the settings page of a running game and checks that its labels, the device's GameSettings
 * and the stored preferences agree. A restart is played by ending one game device and starting a
 * second on the same temporary directory, so only what was written there can carry over. Changes
 * go in two ways: by calling the page's handler inside With, or as key presses queued on the input
 * module and consumed by stepping frames. The key tests then look at what a rebind reaches beyond
 * the page: the pause menu, the movement stick and the key hints.
 */
#include "engine/input/InputModule.h"
#include "engine/ui/UiModule.h"
#include "player/JoystickScript.h"
#include "player/MenuScreen.h"
#include "presentation/SettingsHandler.h"
#include "prompts/KeyHints.h"
#include "support/GameScenario.h"

namespace bramble {
namespace {

// Gives null as long as there is no player, so the tests call it after UntilPlaying has succeeded.
SettingsHandler* Page(test::GameDevice& game) {
    return game.Player() ? game.Player()->GetComponent<SettingsHandler>() : nullptr;
}

// Queues one frame with the key held and one empty frame, then steps two frames to use up both.
// The key is therefore up again on return, and a second Press of the same key starts from a
// released key.
void Press(test::GameDevice& game, KeyCode key) {
    auto* input = game->GetModule<InputModule>();
    InputFrame down;
    down.keysHeld = {key};
    input->QueueFrame(down);
    input->QueueFrame(InputFrame{});
    game.Step(2);
}

// The toggles and steps move settings away from their defaults, so the values read after the
// restart cannot be mistaken for a fresh install's.
TEST(Settings, AFreshInstallPlaysEffectsAndEveryChangeSurvivesARestart) {
    test::TempDir dir;
    {
        // This device lives in an inner block so that it is gone before the second one opens the
        // same directory.
        test::GameDevice game(dir.Path());
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        SettingsHandler* page = Page(game);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->SfxSettingText->text, "SFX: ON");
        ASSERT_FALSE(page->audiosource.empty());
        EXPECT_TRUE(page->audiosource.front()->Enabled());
        game.With([&] {
            page->ToggleSfxSetting();
            // A volume step is a tenth: three down from 1.0 give 0.7, shown as 70%, and five down
            // give 0.5. An interface step is 0.05, so two up from 1.0 give 1.1.
            page->StepMusicVolume(-3);
            page->StepEffectsVolume(-5);
            page->ToggleFullscreen();
            page->ToggleVsync();
            page->StepInterfaceScale(2);
            page->StepCameraSensitivity(4);
            page->ToggleInvertCamera();
        });
        // Applied at once, before any restart.
        EXPECT_EQ(page->SfxSettingText->text, "SFX: OFF");
        EXPECT_FALSE(page->audiosource.front()->Enabled());
        EXPECT_FLOAT_EQ(game->GetModule<UiModule>()->interfaceScale, 1.1f);
        EXPECT_EQ(page->MusicVolumeText->text, "70%");
        // The -1 default keeps a missing entry from passing for a stored 0.
        EXPECT_EQ(game->Prefs().GetInt("SfxOn", -1), 0);
    }
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    const GameSettings& s = GameSettings::Of(game.device());
    EXPECT_FALSE(s.sfxOn);
    // Compared with a tolerance because tenths have no exact binary float form.
    EXPECT_NEAR(s.musicVolume, 0.7f, 1e-5);
    EXPECT_NEAR(s.effectsVolume, 0.5f, 1e-5);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_FALSE(s.vsync);
    EXPECT_NEAR(s.interfaceScale, 1.1f, 1e-5);
    EXPECT_NEAR(s.cameraSensitivity, 2.0f, 1e-5);
    EXPECT_TRUE(s.invertCamera);
    SettingsHandler* page = Page(game);
    EXPECT_EQ(page->SfxSettingText->text, "SFX: OFF");
    EXPECT_FALSE(page->audiosource.front()->Enabled());
    // The stored scale must also reach the UI module at start, without anyone touching the
    // settings page.
    EXPECT_FLOAT_EQ(game->GetModule<UiModule>()->interfaceScale, s.interfaceScale);
    EXPECT_EQ(page->EffectsVolumeText->text, "50%");
}

// Covers four kinds of bad value: a number out of range, text where a number belongs, a name that
// is no key, and a key already taken by another action. Each one falls back alone and leaves its
// neighbours as they were.
TEST(Settings, BadStoredValuesFallBackToTheirDefaultsWithALogLine) {
    test::TempDir dir;
    {
        // This device is never started; it only serves to write the preferences that the next one
        // reads.
        test::GameDevice game(dir.Path());
        Preferences& prefs = game->Prefs();
        prefs.SetInt("SfxOn", 7);
        prefs.SetString("MusicVolume", "loud");
        prefs.SetFloat("EffectsVolume", -3.0f);
        prefs.SetFloat("InterfaceScale", 9.0f);
        prefs.SetString("Vsync", "yes");
        prefs.SetString("KeyPause", "NoSuchKey");
        prefs.SetString("KeyChat", "w"); // Forward's key
        prefs.SetString("KeyInteract", "q");
        // If the write failed, the second device would show defaults for want of any stored value,
        // and most checks below would prove nothing.
        ASSERT_TRUE(prefs.Flush());
    }
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    const GameSettings& s = GameSettings::Of(game.device());
    EXPECT_TRUE(s.sfxOn);
    EXPECT_EQ(s.musicVolume, 1.0f);
    EXPECT_EQ(s.effectsVolume, 1.0f);
    EXPECT_EQ(s.interfaceScale, 1.0f);
    EXPECT_TRUE(s.vsync);
    EXPECT_EQ(s.Key(GameKey::Pause), KeyCode::Escape);
    // Forward has no stored key and keeps its default W. Chat asked for the same key, so chat is
    // the one that gives way and returns to T.
    EXPECT_EQ(s.Key(GameKey::Forward), KeyCode::W);
    EXPECT_EQ(s.Key(GameKey::Chat), KeyCode::T);
    EXPECT_EQ(s.Key(GameKey::Interact), KeyCode::Q) << "a good value beside bad ones is kept";
    for (const char* key : {"\"SfxOn\" holds 7", "\"MusicVolume\" is not a number", "\"EffectsVolume\" holds -3",
                            "\"InterfaceScale\" holds 9", "\"Vsync\" is not a whole number",
                            "\"KeyPause\" names no key", "\"KeyChat\" repeats the key of KeyForward"})
        EXPECT_TRUE(game->GetLog().Contains(key)) << key;
    EXPECT_EQ(Page(game)->SfxSettingText->text, "SFX: ON");
}

TEST(Settings, AReboundKeyDrivesItsActionAndTheOldKeyNoLonger) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    SettingsHandler* page = Page(game);
    auto* menus = game.Player()->GetComponent<MenuScreen>();
    // The pause key opens the pause menu, and from it the settings page.
    Press(game, KeyCode::Escape);
    ASSERT_TRUE(menus->PauseMenu->ActiveSelf());
    game.With([&] { page->OpenSettings(); });
    // Beginning a rebind changes no binding yet; the label asks for a key and the next press
    // supplies it.
    game.With([&] { page->BeginRebind(GameKey::Pause); });
    EXPECT_EQ(page->KeyTexts[size_t(GameKey::Pause)]->text, "press a key");
    Press(game, KeyCode::P);
    EXPECT_EQ(GameSettings::Of(game.device()).Key(GameKey::Pause), KeyCode::P);
    EXPECT_EQ(page->KeyTexts[size_t(GameKey::Pause)]->text, "P");
    EXPECT_EQ(game->Prefs().GetString("KeyPause"), "p");
    // P now leaves the settings page and closes the pause menu; Escape does nothing.
    Press(game, KeyCode::P);
    EXPECT_FALSE(page->Settings->ActiveSelf());
    // Shows that the press which made the binding did not also act as the pause key. Had it done
    // so, the settings page would already have been closed and this P would have closed the pause
    // menu too.
    EXPECT_TRUE(menus->PauseMenu->ActiveSelf());
    Press(game, KeyCode::P);
    EXPECT_FALSE(menus->PauseMenu->ActiveSelf());
    Press(game, KeyCode::Escape);
    EXPECT_FALSE(menus->PauseMenu->ActiveSelf());
    Press(game, KeyCode::P);
    EXPECT_TRUE(menus->PauseMenu->ActiveSelf());

    // Forward moved to I: I pushes the stick forward, W does not.
    game.With([&] { page->BeginRebind(GameKey::Forward); });
    Press(game, KeyCode::I);
    auto* stick = game.Player()->gameObject().GetComponentInChildren<JoystickScript>(true);
    ASSERT_NE(stick, nullptr);
    auto* input = game->GetModule<InputModule>();
    // Press would let the key go before returning, so the frame is queued by hand and the stick is
    // read while the key is still down.
    InputFrame hold;
    hold.keysHeld = {KeyCode::I};
    input->QueueFrame(hold);
    game.Step(1);
    EXPECT_EQ(stick->joystickvector.y, 1.0f);
    hold.keysHeld = {KeyCode::W};
    input->QueueFrame(hold);
    game.Step(1);
    EXPECT_EQ(stick->joystickvector.y, 0.0f);
    input->QueueFrame(InputFrame{});
    game.Step(1);
}

TEST(Settings, TheKeyHintsNameTheBoundKeysAndFollowARebind) {
    // The chat button, and so its key, is a network game's.
    test::TempDir dir;
    test::NetworkGame net(dir.Path());
    test::GameDevice& game = net.AddHost();
    ASSERT_TRUE(net.PlayTogether());
    ASSERT_TRUE(game.UntilPlaying());
    auto* hints = game.Player()->GetComponent<KeyHints>();
    ASSERT_NE(hints, nullptr);
    // A missing hint or label yields a readable text, so the comparison fails with a message
    // instead of dereferencing null.
    auto text = [](const Ref<GameObject>& hint) {
        Text* label = hint ? hint->GetComponentInChildren<Text>(true) : nullptr;
        return label ? label->text : std::string("(no hint)");
    };
    game.Step(1);
    EXPECT_EQ(text(hints->chatHint), "T") << "the chat key by default, not Enter";
    EXPECT_EQ(text(hints->pauseHint), "ESC");
    EXPECT_EQ(text(hints->screenshotHint), "F12  SCREENSHOT");

    // Chat rebound through the settings page to Enter, then to E (interact takes the old key).
    SettingsHandler* page = Page(game);
    Press(game, KeyCode::Escape);
    game.With([&] { page->OpenSettings(); });
    // Traced: chat moves from T to Enter and interact keeps E. Then chat takes E from interact,
    // which receives chat's Enter in exchange, so no two actions share a key.
    struct Case {
        KeyCode key;
        const char* chat;
        const char* interact;
    } cases[] = {{KeyCode::Return, "ENTER", "E  INTERACT"}, {KeyCode::E, "E", "ENTER  INTERACT"}};
    for (const Case& c : cases) {
        game.With([&] { page->BeginRebind(GameKey::Chat); });
        Press(game, c.key);
        EXPECT_EQ(text(hints->chatHint), c.chat);
        EXPECT_EQ(KeyHints::HintFor(game.device(), int(GameKey::Interact)) + "  INTERACT", c.interact);
    }

    // A touch screen shows no key hints.
    game->GetModule<InputModule>()->SetPlatformHasTouch(true);
    // The hints react in a frame of their own, not inside the call that reports the touch screen.
    game.Step(1);
    for (const Ref<GameObject>* hint : {&hints->chatHint, &hints->pauseHint, &hints->screenshotHint})
        EXPECT_FALSE((*hint)->ActiveSelf());
}

} // namespace
} // namespace bramble
