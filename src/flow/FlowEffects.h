#pragma once
#include <functional>

namespace bramble {

class GameObject;
class Image;

// The panel effects the menu and the loading screen use: grow in with an overshoot, shrink away
// and then act, fade an image out.
class FlowEffects {
public:
    static void ScaleUpAndAppear(GameObject* target);
    static void ScaleUpAndAppearSlow(GameObject* target);
    static void ScaleDownAndDisappear(GameObject* target, std::function<void()> end);
    static void ScaleDownAndDisappearSlow(GameObject* target, std::function<void()> end);
    static void FadeOutImage(Image* image);

private:
    static void Grow(GameObject* target, float seconds);
    static void Shrink(GameObject* target, float seconds, std::function<void()> end);
};

} // namespace bramble
