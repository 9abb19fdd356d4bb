/*
 * Animates panels by tweening their scale and fades images by lowering their alpha frame by frame.
 * The public scale functions only pick a duration and pass through Appear or Disappear. The two
 * are linked through the panel's scale and its RestingScale component: Disappear leaves the scale
 * at zero, and a later Appear reads the remembered size back from the component.
 */
#include "presentation/EffectsHandler.h"
#include "engine/core/Device.h"
#include "engine/math/Mathf.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/Image.h"
#include "presentation/RestingScale.h"

namespace bramble {

namespace {
// Null means the module is absent; both callers then apply the end state at once instead of
// failing.
TweenModule* Tweens(GameObject& g) {
    auto* tweens = g.device().GetModule<TweenModule>();
    if (!tweens)
        g.device().GetLog().Warning("panel effects need the tween module; the panel jumps to its end state");
    return tweens;
}
} // namespace

void EffectsHandler::Appear(GameObject* input, float seconds) {
    if (!input) return;
    Vector3 target = input->transform().LocalScale();
    // Shown again while still growing, or after it shrank away, a panel goes back to its full
    // size, not to the part-grown or zero scale it has at that moment.
    auto* resting = input->GetComponent<RestingScale>();
    bool shrunk = target.x == 0 && target.y == 0 && target.z == 0;
    // A panel of scale 1 shown again at 0.4 while growing still targets 1. A panel at rest with a
    // non-zero scale keeps that scale as its target, so a deliberate resize becomes the new
    // resting size.
    if (resting && (resting->grow.IsActive() || shrunk)) target = resting->scale;
    if (!resting) resting = input->AddComponent<RestingScale>();
    resting->scale = target;
    input->transform().SetLocalScale(Vector3::Zero());
    TweenModule* tweens = Tweens(*input);
    if (!tweens) {
        input->transform().SetLocalScale(target);
        return;
    }
    resting->grow = tweens->ScaleTo(input, target, seconds).SetEase(Ease::EaseOutBack);
}

// The panel is not deactivated here, only scaled to zero; anything further belongs in end. Without
// tweens end runs before this returns, and for a null input it does not run.
void EffectsHandler::Disappear(GameObject* input, float seconds, std::function<void()> end) {
    if (!input) return;
    TweenModule* tweens = Tweens(*input);
    if (!tweens) {
        input->transform().SetLocalScale(Vector3::Zero());
        if (end) end();
        return;
    }
    tweens->ScaleTo(input, Vector3::Zero(), seconds).SetEase(Ease::EaseInQuad).OnComplete(std::move(end));
}

void EffectsHandler::ScaleUpAndAppear(GameObject* input) {
    Appear(input, kAppearSeconds);
}
void EffectsHandler::ScaleUpAndAppearSlow(GameObject* input) {
    Appear(input, kAppearSlowSeconds);
}
void EffectsHandler::ScaleDownAndDisappear(GameObject* input, std::function<void()> end) {
    Disappear(input, kDisappearSeconds, std::move(end));
}
void EffectsHandler::ScaleDownAndDisappearSlow(GameObject* input, std::function<void()> end) {
    Disappear(input, kDisappearSlowSeconds, std::move(end));
}

Routine EffectsHandler::FadeOutImage(Image* image) {
    // The image can be destroyed while the routine is suspended, so it is held by Ref and tested
    // again after every wait.
    Ref<Image> target(image);
    if (!target) co_return;
    Device& device = target->device();
    device.GetLog().Info("Startin");
    const float start = target->color.a;
    float elapsed = 0;
    while (elapsed < kFadeSeconds) {
        elapsed += device.GetTime().deltaTime;
        // Scales the starting alpha rather than assuming 1: from 0.8, half of the 0.75 seconds
        // leaves 0.4.
        target->color.a = start * (1.0f - Mathf::Clamp(elapsed / kFadeSeconds, 0.0f, 1.0f));
        co_await NextFrame();
        if (!target) co_return;
    }
    target->color.a = 0.0f;
}

} // namespace bramble
