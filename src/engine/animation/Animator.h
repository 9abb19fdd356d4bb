#pragma once
#include "engine/animation/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class GameObject;

struct AnimatorParameterValue {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float value = 0; // bools and triggers 0 or 1
};

// Plays an AnimatorController on its object: game code sets parameters, the animator moves to the
// first state whose transition conditions hold and blends the state's child poses in over the blend
// time (showing objects at the start of the blend, hiding them at its end). One transition is taken
// per frame, after the frame ticks; a trigger is used up by the transition that takes it.
// Parameters the controller does not declare are kept too, so game code can read back what it set.
class Animator : public Component {
public:
    bool unscaledTime = false;
    BRAMBLE_FIELDS(Animator, unscaledTime)

    void OnFirstFrame() override;
    void OnLateTick() override;

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* Controller() const { return controller_.get(); }

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const { return Find(name) != nullptr; }
    const std::vector<AnimatorParameterValue>& Parameters() const { return params_; }
    // Sets a value without telling the listeners (a network copy applying the host's state).
    void SetParameterWithoutNotify(std::string_view name, AnimatorParameterType type, float value);

    // Called after a parameter changes value (every SetTrigger counts as a change).
    using ParameterListener = std::function<void(const AnimatorParameterValue&)>;
    void AddParameterListener(ParameterListener listener) { listeners_.push_back(std::move(listener)); }

    const std::string& CurrentState() const { return current_; }
    bool IsInTransition() const { return blending_; }
    // Jumps to a state at once, poses and visibility applied.
    void Play(std::string_view stateName);
    // Ends the running blend at once (an object loaded in its end state should not animate there).
    void FinishBlend();
    // Runs the state machine by dt seconds; the late tick calls it with the frame time.
    void Advance(float dt);

private:
    struct Channel {
        Ref<GameObject> target;
        const AnimatorPose* pose = nullptr;
        Vector3 fromPosition, fromScale;
        Quaternion fromRotation;
    };
    AnimatorParameterValue* Find(std::string_view name);
    const AnimatorParameterValue* Find(std::string_view name) const;
    void Set(std::string_view name, AnimatorParameterType type, float value, bool notify);
    bool Holds(const AnimatorCondition& c) const;
    const AnimatorTransition* PickTransition() const;
    void Begin(const AnimatorState& state, float duration);
    void Apply(float t);
    void ApplyVisibility(bool showing);
    GameObject* Resolve(const std::string& path);

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<AnimatorParameterValue> params_;
    std::vector<ParameterListener> listeners_;
    std::string current_;
    const AnimatorState* target_ = nullptr;
    std::vector<Channel> channels_;
    float duration_ = 0;
    float elapsed_ = 0;
    bool blending_ = false;
    bool entered_ = false;
};

} // namespace bramble
