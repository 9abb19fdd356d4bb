/*
 * Runs one animation step by step: Advance adds up time, hands the eased factor to apply_ and, on
 * the last step, runs onComplete.
 */
#include "engine/tween/Tween.h"
#include <algorithm>

namespace bramble {

Tween::Tween(std::shared_ptr<LifeToken> target, const void* targetKey, int property, float duration,
             Apply apply)
    : target_(std::move(target)), targetKey_(targetKey), property_(property),
      duration_(std::max(duration, 0.0f)), apply_(std::move(apply)) {}

bool Tween::Advance(float dt) {
    if (killed_ || finished_) return false;
    if (!TargetAlive()) {
        killed_ = true;
        return false;
    }
    elapsed_ += std::max(dt, 0.0f);
    // A zero duration ends on the first step without a division by zero.
    float t = duration_ > 0 ? std::min(elapsed_ / duration_, 1.0f) : 1.0f;
    // The last step applies the curve's exact end (1), so the value lands precisely on the target.
    apply_(t >= 1.0f ? 1.0f : Easing::Evaluate(ease, t));
    if (t >= 1.0f) {
        finished_ = true;
        if (onComplete) {
            // Moved to a local first, so the action may replace onComplete without destroying the
            // function being run.
            auto action = std::move(onComplete);
            onComplete = nullptr;
            action();
        }
        return false;
    }
    return true;
}

} // namespace bramble
