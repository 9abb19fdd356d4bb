/*
 * Creates tweens for scale, alpha and free values and steps them at the end of the frame. Each
 * starter captures the present or given start value in a lambda and passes the tween through
 * Start, which settles conflicts and adds it to the shared list. Kills only mark a tween;
 * OnFrameEnd drops marked ones after its loop.
 */
#include "engine/tween/TweenModule.h"
#include "engine/core/Device.h"
#include "engine/ui/Image.h"
#include <algorithm>

namespace bramble {

namespace {
enum Property { kScale = 1, kAlpha = 2, kValue = 3 };
}

TweenHandle TweenModule::Start(std::shared_ptr<Tween> tween) {
    // Value tweens are exempt, so one owner can run several at once.
    if (tween->Property() != kValue)
        for (auto& t : tweens_)
            if (t->TargetKey() == tween->TargetKey() && t->Property() == tween->Property()) t->Kill();
    tweens_.push_back(tween);
    return TweenHandle(tween);
}

TweenHandle TweenModule::ScaleTo(GameObject* target, Vector3 to, float duration) {
    if (!target) return {};
    Ref<GameObject> ref(target);
    Vector3 from = target->transform().LocalScale();
    return Start(std::make_shared<Tween>(target->Life(), target, kScale, duration, [ref, from, to](float k) {
        // Unclamped, so an overshooting ease can carry the scale past its end value for a moment.
        if (GameObject* g = ref.Get()) g->transform().SetLocalScale(Vector3::LerpUnclamped(from, to, k));
    }));
}

TweenHandle TweenModule::AlphaTo(Image* target, float to, float duration) {
    if (!target) return {};
    Ref<Image> ref(target);
    float from = target->color.a;
    return Start(std::make_shared<Tween>(target->Life(), target, kAlpha, duration, [ref, from, to](float k) {
        // Clamped because EaseOutBack passes 1: from 0 to 1, a factor of 1.1 would give an alpha
        // of 1.1.
        if (Image* img = ref.Get()) img->color.a = Mathf::Clamp01(Mathf::LerpUnclamped(from, to, k));
    }));
}

TweenHandle TweenModule::Value(Object* owner, float from, float to, float duration,
                               std::function<void(float)> apply) {
    auto life = owner ? owner->Life() : nullptr;
    return Start(
        std::make_shared<Tween>(life, owner, kValue, duration, [from, to, apply = std::move(apply)](float k) {
            if (apply) apply(Mathf::LerpUnclamped(from, to, k));
        }));
}

void TweenModule::KillTweensOf(const Object* target) {
    for (auto& t : tweens_)
        if (t->TargetKey() == target) t->Kill();
}

void TweenModule::OnFrameEnd(Device& device) {
    const Time& time = device.GetTime();
    // Completion actions may start new tweens; those join the list and first advance next frame.
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        // An owning copy, since a completion action may start a tween and so move the vector's
        // storage during Advance.
        std::shared_ptr<Tween> t = tweens_[i];
        t->Advance(t->unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
    }
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->Finished(); }),
                  tweens_.end());
}

} // namespace bramble
