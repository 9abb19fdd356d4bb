#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"
#include <memory>
#include <vector>

namespace bramble {

class GameObject;
class Image;

// Runs the device's value animations once per frame, after the late ticks, on game time (or real
// time for tweens marked unscaled). Starting a tween on a target and property that already has one
// replaces it, so a panel that shrinks away while still growing in does not fight itself.
class TweenModule : public DeviceModule {
public:
    int Order() const override { return -100; } // before the other end-of-frame work (network send)
    void OnFrameEnd(Device& device) override;
    void OnShutdown(Device&) override { tweens_.clear(); }

    // Animates the local scale from its present value to `to`.
    TweenHandle ScaleTo(GameObject* target, Vector3 to, float duration);
    // Animates the image colour's alpha from its present value to `to`; colour channels stay.
    TweenHandle AlphaTo(Image* target, float to, float duration);
    // A free-form value from `from` to `to` handed to `apply` each frame; ends with `owner`.
    TweenHandle Value(Object* owner, float from, float to, float duration, std::function<void(float)> apply);

    // Ends every tween on the object (completion actions do not run).
    void KillTweensOf(const Object* target);
    size_t ActiveCount() const { return tweens_.size(); }

private:
    TweenHandle Start(std::shared_ptr<Tween> tween);

    std::vector<std::shared_ptr<Tween>> tweens_;
};

} // namespace bramble
