#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace bramble {

// The abilities' part of the player: the countdown display on its canvas and the effects an
// eaten fruit switches on.
class AbilityScreen : public Component {
public:
    Ref<GameObject> AbilityCountdownGameobject;
    Ref<Text> AbilityTimeDisplay;
    Ref<GameObject> FaceLazers;
    Ref<GameObject> SpeedTrails;
    Ref<AudioSource> LazerEyesAudio;
    Ref<AudioSource> PaintSplashAudio;
    BRAMBLE_FIELDS(AbilityScreen, AbilityCountdownGameobject, AbilityTimeDisplay, FaceLazers, SpeedTrails,
                   LazerEyesAudio, PaintSplashAudio)

};

} // namespace bramble
