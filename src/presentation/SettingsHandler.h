#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "presentation/GameSettings.h"
#include <array>
#include <optional>
#include <vector>

namespace bramble {

// The settings page, opened from the pause menu: sound effects on or off, and the volumes, the
// window, the interface size, the camera and the desktop keys. Every change is stored at once and
// applied at once; the stored settings are applied when the game scene starts.
class SettingsHandler : public Component {
public:
    std::array<Color, 2> OnOffColors{Color{0.30f, 0.72f, 0.34f, 1}, Color{0.55f, 0.58f, 0.62f, 1}};
    std::vector<Ref<AudioSource>> audiosource;
    bool SfxSetting = true;
    Ref<Text> SfxSettingText;
    Ref<Image> SettingsButton;
    Ref<GameObject> Settings;
    Ref<GameObject> PauseMenu;
    BRAMBLE_FIELDS(SettingsHandler, OnOffColors, audiosource, SfxSetting, SfxSettingText, SettingsButton,
                   Settings, PauseMenu)

    // The sources the music volume sets, and the page's value texts (each optional).
    std::vector<Ref<AudioSource>> musicsources;
    Ref<Text> MusicVolumeText, EffectsVolumeText, FullscreenText, VsyncText, InterfaceScaleText,
        CameraSensitivityText, InvertCameraText;
    std::array<Ref<Text>, kGameKeyCount> KeyTexts;

    void OnFirstFrame() override;
    void OnFrame() override;

    void OpenSettings();
    void ExitSettings();
    void ToggleSfxSetting();
    void UpdateSfx();

    // Steps of the page's - and + buttons.
    void StepMusicVolume(int steps);
    void StepEffectsVolume(int steps);
    void StepInterfaceScale(int steps);
    void StepCameraSensitivity(int steps);
    void ToggleFullscreen();
    void ToggleVsync();
    void ToggleInvertCamera();
    // The next key pressed is bound to the action; Escape while waiting keeps the old key.
    void BeginRebind(GameKey action);
    std::optional<GameKey> Rebinding() const { return rebinding_; }

    // Applies every setting to the device and writes the page's texts.
    void ApplyAll();

private:
    void Changed();
    void ShowTexts();
    void ApplyVolumes();

    std::optional<GameKey> rebinding_;
    long long rebindFrame_ = -1;
    std::vector<std::pair<Ref<AudioSource>, float>> baseVolumes_;
};

} // namespace bramble
