#pragma once
#include "engine/core/Routine.h"
#include <functional>

namespace bramble {

class GameObject;
class Image;

// The shared panel effects: grow in with a slight overshoot, shrink away and then act, fade an
// image out. Every panel of the game goes through these so they all move alike.
class EffectsHandler {
public:
    static constexpr float kAppearSeconds = 0.25f;
    static constexpr float kAppearSlowSeconds = 1.0f;
    static constexpr float kDisappearSeconds = 0.1f;
    static constexpr float kDisappearSlowSeconds = 0.3f;
    static constexpr float kFadeSeconds = 0.75f;

    static void ScaleUpAndAppear(GameObject* input);
    static void ScaleUpAndAppearSlow(GameObject* input);
    static void ScaleDownAndDisappear(GameObject* input, std::function<void()> end);
    static void ScaleDownAndDisappearSlow(GameObject* input, std::function<void()> end);
    // A timed routine; start it on the component that owns the image's screen.
    static Routine FadeOutImage(Image* image);

private:
    static void Appear(GameObject* input, float seconds);
    static void Disappear(GameObject* input, float seconds, std::function<void()> end);
};

} // namespace bramble
