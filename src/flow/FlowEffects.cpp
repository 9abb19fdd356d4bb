/*
 * Scales panels in and out and fades images through the device's TweenModule. Grow keeps the full
 * size in a RestingScale component on the target, so a later Grow can restore it after Shrink has
 * left the scale at zero. Without a TweenModule, Shrink and the fade jump to their end state and
 * Grow changes nothing.
 */
#include "flow/FlowEffects.h"
#include "engine/core/Device.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/Image.h"
#include "flow/RestingScale.h"

namespace bramble {

void FlowEffects::Grow(GameObject* target, float seconds) {
    if (!target) return;
    auto* tweens = target->device().GetModule<TweenModule>();
    if (!tweens) return;
    Vector3 now = target->transform().LocalScale();
    auto* resting = target->GetComponent<RestingScale>();
    bool known = resting != nullptr;
    if (!resting) resting = target->AddComponent<RestingScale>();
    bool shrunk = now.x == 0 && now.y == 0 && now.z == 0;
    // A scale caught in the middle of growing is not the real size: a panel of size 1 interrupted
    // at 0.4 must still grow to 1, so the stored value wins here.
    Vector3 full = known && (resting->grow.IsActive() || shrunk) ? resting->scale : now;
    resting->scale = full;
    target->transform().SetLocalScale(Vector3::Zero());
    resting->grow = tweens->ScaleTo(target, full, seconds).SetEase(Ease::EaseOutBack);
}

void FlowEffects::Shrink(GameObject* target, float seconds, std::function<void()> end) {
    if (!target) return;
    auto* tweens = target->device().GetModule<TweenModule>();
    // The callback still runs, at once, so callers waiting on it can go on; with a null target it
    // does not run.
    if (!tweens) {
        target->transform().SetLocalScale(Vector3::Zero());
        if (end) end();
        return;
    }
    tweens->ScaleTo(target, Vector3::Zero(), seconds).SetEase(Ease::EaseInQuad).OnComplete(std::move(end));
}

void FlowEffects::ScaleUpAndAppear(GameObject* target) {
    Grow(target, 0.25f);
}

void FlowEffects::ScaleUpAndAppearSlow(GameObject* target) {
    Grow(target, 1.0f);
}

void FlowEffects::ScaleDownAndDisappear(GameObject* target, std::function<void()> end) {
    Shrink(target, 0.1f, std::move(end));
}

void FlowEffects::ScaleDownAndDisappearSlow(GameObject* target, std::function<void()> end) {
    Shrink(target, 0.3f, std::move(end));
}

void FlowEffects::FadeOutImage(Image* image) {
    if (!image) return;
    if (auto* tweens = image->device().GetModule<TweenModule>())
        tweens->AlphaTo(image, 0.0f, 0.75f);
    else
        image->color.a = 0;
}

} // namespace bramble
