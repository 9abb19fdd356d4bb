#pragma once
#include "engine/core/Object.h"
#include "engine/tween/Easing.h"
#include <functional>
#include <memory>

namespace bramble {

// One running value animation. The module owns it; callers keep a TweenHandle to configure or
// stop it. The target is held through a liveness token so that a destroyed target ends the tween
// quietly (its completion action does not run).
class Tween {
public:
    using Apply = std::function<void(float eased)>;

    Tween(std::shared_ptr<LifeToken> target, const void* targetKey, int property, float duration,
          Apply apply);

    // Advances by dt seconds; false once the tween is over (finished, killed or orphaned).
    bool Advance(float dt);
    void Kill() { killed_ = true; }
    bool Finished() const { return finished_ || killed_; }

    Ease ease = Ease::Linear;
    bool unscaledTime = false;
    std::function<void()> onComplete;

    const void* TargetKey() const { return targetKey_; }
    int Property() const { return property_; }
    float Elapsed() const { return elapsed_; }

private:
    bool TargetAlive() const { return !target_ || target_->alive; }

    std::shared_ptr<LifeToken> target_;
    const void* targetKey_;
    int property_;
    float duration_;
    float elapsed_ = 0;
    Apply apply_;
    bool finished_ = false;
    bool killed_ = false;
};

// What a caller gets back from TweenModule; every setter is safe on a finished tween.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<Tween> t) : tween_(std::move(t)) {}

    TweenHandle& SetEase(Ease ease) {
        if (auto t = tween_.lock()) t->ease = ease;
        return *this;
    }
    TweenHandle& SetUnscaledTime(bool unscaled = true) {
        if (auto t = tween_.lock()) t->unscaledTime = unscaled;
        return *this;
    }
    TweenHandle& OnComplete(std::function<void()> action) {
        if (auto t = tween_.lock()) t->onComplete = std::move(action);
        return *this;
    }
    void Kill() {
        if (auto t = tween_.lock()) t->Kill();
    }
    bool IsActive() const {
        auto t = tween_.lock();
        return t && !t->Finished();
    }

private:
    std::weak_ptr<Tween> tween_;
};

} // namespace bramble
