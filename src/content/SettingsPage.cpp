/*
 * Lays out the settings page as a hidden panel on the given canvas and ties it to a
 * SettingsHandler on the root object. The row helpers create a name, its buttons and a value text,
 * and return that text, which the page stores in the handler. Value texts start empty. Clicks go
 * through On, which turns a call on the handler into a button action. The page also collects the
 * player's sound sources into the handler's list.
 */
#include "content/SettingsPage.h"
#include "content/ScreenPalette.h"
#include "engine/core/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "player/AbilityScreen.h"
#include "player/PlayerHandler.h"
#include "presentation/SettingsHandler.h"

namespace bramble {

using namespace UiBuild;

namespace {
constexpr Color kRowButton = ScreenPalette::kBlue;
constexpr Color kValueText = ScreenPalette::kGold;
constexpr Color kName{0.85f, 0.88f, 0.92f, 1};

using Call = std::function<void(SettingsHandler&)>;

// Captures the call by value and the handler through a Ref, because the returned action outlives
// this function's arguments. A click after the handler is gone does nothing.
std::function<void()> On(SettingsHandler& handler, Call call) {
    Ref<SettingsHandler> self(&handler);
    return [self, call] {
        if (SettingsHandler* s = self.Get()) call(*s);
    };
}

Text* RowName(Device& d, Transform* p, const std::string& name, Vector2 at) {
    // The label is 360 wide and centred 205 left of the row's anchor, so it ends 25 short of it;
    // the buttons begin 25 past it.
    Text* t = Label(d, p, name + "Name", name, {at.x - 205, at.y}, {360, 60}, 32, kName);
    t->alignment = TextAlignment::MiddleLeft;
    return t;
}

// Name, a - button, the value and a + button.
Text* StepRow(Device& d, Transform* p, SettingsHandler& h, const std::string& name, Vector2 at, Call down, Call up) {
    RowName(d, p, name, at);
    // From the row's anchor, the - button covers 25 to 95, the value 100 to 240 and the + button
    // 245 to 315, with gaps of 5.
    BigButton(d, p, name + "Down", "-", {at.x + 60, at.y}, kRowButton, On(h, std::move(down)), {70, 60});
    Text* value = Label(d, p, name + "Value", "", {at.x + 170, at.y}, {140, 60}, 32, kValueText);
    BigButton(d, p, name + "Up", "+", {at.x + 280, at.y}, kRowButton, On(h, std::move(up)), {70, 60});
    return value;
}

// Name and a button that shows the value and changes it.
Text* ButtonRow(Device& d, Transform* p, SettingsHandler& h, const std::string& name, Vector2 at, Call press,
                float width = 290) {
    RowName(d, p, name, at);
    // The centre moves with the width to hold the left edge at 25 past the anchor: a width of 290
    // is centred at 170, one of 200 at 125. At 290 the button spans the same stretch as a step
    // row's controls.
    Button* b = BigButton(d, p, name + "Button", "", {at.x + 170 - (290 - width) / 2, at.y}, kRowButton,
                          On(h, std::move(press)), {width, 60});
    Text* value = b->gameObject().GetComponentInChildren<Text>();
    value->fontSize = 32;
    return value;
}
} // namespace

SettingsHandler* BuildSettingsPage(GameObject& root, PlayerHandler& player, Transform* canvas, GameObject* pauseMenu) {
    Device& d = root.device();
    // The handler comes first because the buttons below bind to it and the first one reads its
    // colours.
    auto* h = root.AddComponent<SettingsHandler>();
    Image* panel = Box(d, canvas, "Settings", {0, 0}, {1500, 1010}, ScreenPalette::kPanel);
    Transform* p = &panel->transform();
    Label(d, p, "Title", "SETTINGS", {0, 440}, {1400, 80}, 64, Color::White());

    // Sound effects: the one button the page started with.
    Button* sfx = BigButton(d, p, "SfxButton", "SFX: ON", {0, 345}, h->OnOffColors[0],
                            On(*h, [](SettingsHandler& s) { s.ToggleSfxSetting(); }), {420, 80});
    h->SfxSettingText = sfx->gameObject().GetComponentInChildren<Text>();
    h->SettingsButton = sfx->gameObject().GetComponent<Image>();
    // Sources are taken as they are now, so the player's sounds must be assigned before the page
    // is built. Unset ones are left out, and without a sound handler this block adds none.
    if (player.soundhandler) {
        GameSfxManager& sounds = *player.soundhandler;
        for (const Ref<AudioSource>* s :
             {&sounds.PlayerAudioSource, &sounds.PurchaseAudioSource, &sounds.SellAudioSource,
              &sounds.InterractAudioSource, &sounds.StartCarAudioSource, &sounds.CarIddleAudioSource,
              &sounds.CarRevAudioSource, &sounds.EventBegin, &sounds.ZoneBegin})
            if (*s) h->audiosource.push_back(*s);
    }
    // The ability screen must already be on the root with its splash sound set, or that sound is
    // not listed.
    if (auto* abilities = root.GetComponent<AbilityScreen>(); abilities && abilities->PaintSplashAudio)
        h->audiosource.push_back(abilities->PaintSplashAudio);

    // A row reaches from 385 left of its anchor to 315 right of it, so the columns cover -715 to
    // -15 and 20 to 720, inside the 1500 wide panel.
    const float left = -330, right = 405;
    float y = 240;
    h->MusicVolumeText = StepRow(d, p, *h, "Music", {left, y}, [](SettingsHandler& s) { s.StepMusicVolume(-1); },
                                 [](SettingsHandler& s) { s.StepMusicVolume(1); });
    h->EffectsVolumeText = StepRow(d, p, *h, "Effects", {right, y},
                                   [](SettingsHandler& s) { s.StepEffectsVolume(-1); },
                                   [](SettingsHandler& s) { s.StepEffectsVolume(1); });
    y -= 80;
    h->FullscreenText = ButtonRow(d, p, *h, "Fullscreen", {left, y}, [](SettingsHandler& s) { s.ToggleFullscreen(); });
    h->VsyncText = ButtonRow(d, p, *h, "Vsync", {right, y}, [](SettingsHandler& s) { s.ToggleVsync(); });
    y -= 80;
    h->InterfaceScaleText = StepRow(d, p, *h, "Interface size", {left, y},
                                    [](SettingsHandler& s) { s.StepInterfaceScale(-1); },
                                    [](SettingsHandler& s) { s.StepInterfaceScale(1); });
    h->CameraSensitivityText = StepRow(d, p, *h, "Camera speed", {right, y},
                                       [](SettingsHandler& s) { s.StepCameraSensitivity(-1); },
                                       [](SettingsHandler& s) { s.StepCameraSensitivity(1); });
    y -= 80;
    h->InvertCameraText =
        ButtonRow(d, p, *h, "Invert camera", {left, y}, [](SettingsHandler& s) { s.ToggleInvertCamera(); });

    y -= 85;
    Label(d, p, "KeysTitle", "KEYS (click, then press a key)", {0, y}, {1400, 60}, 34, Color::White());
    // The loop index doubles as the action's number and its slot in KeyTexts. Even actions go left
    // and odd ones right, two to a row: action 3 lands on the right at -85 - 70 - 65 = -220. A
    // fifth row, at -415, would run into the back button, whose top edge is at -400.
    for (int i = 0; i < kGameKeyCount; ++i) {
        GameKey action = GameKey(i);
        Vector2 at{(i % 2 == 0) ? left : right, y - 70 - float(i / 2) * 65};
        h->KeyTexts[size_t(i)] = ButtonRow(d, p, *h, GameSettings::ActionName(action), at,
                                           [action](SettingsHandler& s) { s.BeginRebind(action); });
    }
    BigButton(d, p, "BackButton", "BACK", {0, -440}, ScreenPalette::kRed,
              On(*h, [](SettingsHandler& s) { s.ExitSettings(); }), {360, 80});
    panel->gameObject().SetActive(false);
    h->Settings = &panel->gameObject();
    h->PauseMenu = pauseMenu;
    return h;
}

} // namespace bramble
