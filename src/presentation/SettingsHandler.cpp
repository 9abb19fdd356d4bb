/*
 * Drives the settings screen: it turns button presses into changes of the device's GameSettings,
 * then saves and applies them. The step and toggle methods edit the shared settings and call
 * Changed, which stores everything and runs ApplyAll to update sources, modules and texts.
 * Rebinding spans frames: BeginRebind records the action and OnFrame waits for a key. The original
 * source volumes must be captured on the first frame, before settings are applied to them.
 */
#include "presentation/SettingsHandler.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/math/Mathf.h"
#include "engine/platform/PlatformModule.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UiModule.h"
#include <cmath>
#include <cstdio>

namespace bramble {

namespace {
// Snaps to a multiple of size, so repeated steps gather no float drift and odd stored values
// rejoin the grid: 0.33 plus one step of 0.1 gives 0.4. A step past either end stays at the limit.
float Step(float value, int steps, float size, GameSettings::Range range) {
    float v = std::round((value + float(steps) * size) / size) * size;
    return Mathf::Clamp(v, range.min, range.max);
}

// Rounds instead of truncating, so a float just below 0.7 still shows as 70%.
std::string Percent(float v) {
    return std::to_string(int(std::lround(v * 100))) + "%";
}

std::string Times(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2fx", double(v));
    return buf;
}

void SetText(const Ref<Text>& text, const std::string& s) {
    if (text) text->text = s;
}

const char* OnOff(bool on) {
    return on ? "ON" : "OFF";
}
} // namespace

void SettingsHandler::OnFirstFrame() {
    GameSettings& settings = GameSettings::Of(device());
    SfxSetting = settings.sfxOn;
    // Captures each volume before ApplyAll scales it; taken afterwards, the base would already
    // contain the player's setting and be scaled twice.
    for (auto* list : {&audiosource, &musicsources})
        for (const Ref<AudioSource>& s : *list)
            if (s) baseVolumes_.push_back({s, s->volume});
    ApplyAll();
}

void SettingsHandler::OpenSettings() {
    if (PauseMenu) PauseMenu->SetActive(false);
    if (Settings) Settings->SetActive(true);
}

void SettingsHandler::ExitSettings() {
    // Cleared before ShowTexts, which skips the row being rebound and would leave its prompt on
    // screen.
    rebinding_.reset();
    if (PauseMenu) PauseMenu->SetActive(true);
    if (Settings) Settings->SetActive(false);
    ShowTexts();
}

void SettingsHandler::ToggleSfxSetting() {
    SfxSetting = !SfxSetting;
    // The settings must be updated before Changed, because ApplyAll copies sfxOn back into
    // SfxSetting.
    GameSettings::Of(device()).sfxOn = SfxSetting;
    Changed();
}

void SettingsHandler::UpdateSfx() {
    // Switches only the sources in audiosource; one listed solely in musicsources keeps playing
    // when effects are off.
    for (const Ref<AudioSource>& s : audiosource)
        if (s) s->SetEnabled(SfxSetting);
    SetText(SfxSettingText, SfxSetting ? "SFX: ON" : "SFX: OFF");
    if (SettingsButton) SettingsButton->color = OnOffColors[SfxSetting ? 0 : 1];
}

void SettingsHandler::StepMusicVolume(int steps) {
    GameSettings& s = GameSettings::Of(device());
    s.musicVolume = Step(s.musicVolume, steps, 0.1f, GameSettings::kVolume);
    Changed();
}

void SettingsHandler::StepEffectsVolume(int steps) {
    GameSettings& s = GameSettings::Of(device());
    s.effectsVolume = Step(s.effectsVolume, steps, 0.1f, GameSettings::kVolume);
    Changed();
}

void SettingsHandler::StepInterfaceScale(int steps) {
    GameSettings& s = GameSettings::Of(device());
    s.interfaceScale = Step(s.interfaceScale, steps, 0.05f, GameSettings::kInterfaceScale);
    Changed();
}

void SettingsHandler::StepCameraSensitivity(int steps) {
    GameSettings& s = GameSettings::Of(device());
    s.cameraSensitivity = Step(s.cameraSensitivity, steps, 0.25f, GameSettings::kCameraSensitivity);
    Changed();
}

void SettingsHandler::ToggleFullscreen() {
    GameSettings& s = GameSettings::Of(device());
    s.fullscreen = !s.fullscreen;
    Changed();
}

void SettingsHandler::ToggleVsync() {
    GameSettings& s = GameSettings::Of(device());
    s.vsync = !s.vsync;
    Changed();
}

void SettingsHandler::ToggleInvertCamera() {
    GameSettings& s = GameSettings::Of(device());
    s.invertCamera = !s.invertCamera;
    Changed();
}

void SettingsHandler::BeginRebind(GameKey action) {
    rebinding_ = action;
    // Keys pressed in the frame of the click that started the rebind do not count.
    rebindFrame_ = device().GetTime().frameCount;
    SetText(KeyTexts[size_t(action)], "press a key");
}

void SettingsHandler::OnFrame() {
    if (!rebinding_) return;
    InputModule* input = device().GetModule<InputModule>();
    if (!input) return;
    if (device().GetTime().frameCount == rebindFrame_) return;
    // Escape cancels the rebind unless the action already holds Escape, as Pause does by default.
    // In that case the press goes on to the loop, where it can be bound again. No other action can
    // be given Escape here.
    if (input->GetKeyDown(KeyCode::Escape) && GameSettings::Of(device()).Key(*rebinding_) != KeyCode::Escape) {
        rebinding_.reset();
        ShowTexts();
        return;
    }
    // If several keys go down in the same frame, the lowest code wins. Nameless keys are passed
    // over, since Rebind would refuse them and the wait would end without a binding.
    for (int k = 1; k < kKeyCodeCount; ++k) {
        KeyCode key = KeyCode(uint16_t(k));
        if (!input->GetKeyDown(key) || KeyCodeName(key).empty()) continue;
        GameSettings::Of(device()).Rebind(*rebinding_, key);
        // Ends the wait before Changed, so the refresh replaces the prompt with the new key. The
        // text of an action that lost its key in the swap is refreshed too.
        rebinding_.reset();
        Changed();
        return;
    }
}

void SettingsHandler::Changed() {
    GameSettings::Of(device()).Store();
    ApplyAll();
}

void SettingsHandler::ApplyVolumes() {
    GameSettings& s = GameSettings::Of(device());
    for (auto& [source, base] : baseVolumes_) {
        if (!source) continue;
        bool music = false;
        for (const Ref<AudioSource>& m : musicsources)
            music = music || m.Get() == source.Get();
        // Computed from the captured base, not the current volume, so changes do not compound: a
        // base of 0.5 gives 0.2 at setting 0.4, then 0.4 at setting 0.8. A source in both lists
        // counts as music.
        source->volume = base * (music ? s.musicVolume : s.effectsVolume);
    }
}

// Pushes the whole state each time, whichever setting changed. Modules the device lacks are
// skipped, while the texts are still refreshed.
void SettingsHandler::ApplyAll() {
    GameSettings& s = GameSettings::Of(device());
    SfxSetting = s.sfxOn;
    UpdateSfx();
    ApplyVolumes();
    if (auto* platform = device().GetModule<PlatformModule>()) platform->SetFullscreen(s.fullscreen);
    if (auto* render = device().GetModule<RenderModule>()) {
        render->SetVsync(s.vsync);
        render->screenshotKey = s.Key(GameKey::Screenshot);
    }
    if (auto* ui = device().GetModule<UiModule>()) ui->interfaceScale = s.interfaceScale;
    ShowTexts();
}

void SettingsHandler::ShowTexts() {
    GameSettings& s = GameSettings::Of(device());
    SetText(MusicVolumeText, Percent(s.musicVolume));
    SetText(EffectsVolumeText, Percent(s.effectsVolume));
    SetText(FullscreenText, OnOff(s.fullscreen));
    SetText(VsyncText, OnOff(s.vsync));
    SetText(InterfaceScaleText, Times(s.interfaceScale));
    SetText(CameraSensitivityText, Times(s.cameraSensitivity));
    SetText(InvertCameraText, OnOff(s.invertCamera));
    for (int i = 0; i < kGameKeyCount; ++i) {
        // The row waiting for a key keeps its prompt even if another setting changes meanwhile.
        if (rebinding_ && int(*rebinding_) == i) continue;
        std::string_view name = KeyCodeName(s.Key(GameKey(i)));
        // An action without a key shows a dash, and a one-letter name is capitalised for display
        // only; the stored name is unaffected.
        std::string shown = name.empty() ? "-" : std::string(name);
        if (shown.size() == 1 && shown[0] >= 'a' && shown[0] <= 'z') shown[0] = char(shown[0] - 'a' + 'A');
        SetText(KeyTexts[size_t(i)], shown);
    }
}

} // namespace bramble
