/*
 * Runs a state machine over a shared controller and moves child transforms towards the current
 * state's poses. Setters only store parameter values and tell listeners; the values take effect
 * when Advance next picks a transition. Begin then records where each child stands, Apply
 * interpolates from there, and FinishBlend lands on the exact pose and hides what the state hides.
 * Channels and target_ point into the controller's own data, so they are valid only while
 * controller_ holds that controller.
 */
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include <algorithm>

namespace bramble {

// Parameters that already exist keep their values across a change of controller; only names not
// yet known get the new defaults, without telling listeners. The state is cleared along with the
// pointers into the old controller, and the next Advance enters the new default state.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    current_.clear();
    target_ = nullptr;
    channels_.clear();
    blending_ = false;
    entered_ = false;
    if (!controller_) return;
    for (const auto& p : controller_->parameters)
        if (!Find(p.name)) params_.push_back({p.name, p.type, p.defaultValue});
}

AnimatorParameterValue* Animator::Find(std::string_view name) {
    for (auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

const AnimatorParameterValue* Animator::Find(std::string_view name) const {
    for (const auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

// An unknown name is created on the spot and counts as a change, even at 0. An existing parameter
// keeps the type it was created with. Setting an equal value returns early, except for triggers.
void Animator::Set(std::string_view name, AnimatorParameterType type, float value, bool notify) {
    AnimatorParameterValue* p = Find(name);
    if (!p) {
        params_.push_back({std::string(name), type, value});
        p = &params_.back();
    } else if (p->value == value && type != AnimatorParameterType::Trigger) {
        return;
    }
    p->value = value;
    if (!notify || listeners_.empty()) return;
    // Listeners get a copy and the loop runs over a copied list, because a listener may set a new
    // parameter or add a listener, and either can reallocate the vector in use.
    AnimatorParameterValue copy = *p;
    auto listeners = listeners_;
    for (auto& l : listeners)
        if (l) l(copy);
}

void Animator::SetBool(std::string_view name, bool value) {
    Set(name, AnimatorParameterType::Bool, value ? 1.0f : 0.0f, true);
}
bool Animator::GetBool(std::string_view name) const {
    const AnimatorParameterValue* p = Find(name);
    return p && p->value != 0;
}
void Animator::SetInteger(std::string_view name, int value) {
    Set(name, AnimatorParameterType::Int, float(value), true);
}
int Animator::GetInteger(std::string_view name) const {
    const AnimatorParameterValue* p = Find(name);
    return p ? int(p->value) : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    Set(name, AnimatorParameterType::Float, value, true);
}
float Animator::GetFloat(std::string_view name) const {
    const AnimatorParameterValue* p = Find(name);
    return p ? p->value : 0.0f;
}
void Animator::SetTrigger(std::string_view name) {
    Set(name, AnimatorParameterType::Trigger, 1, true);
}
void Animator::ResetTrigger(std::string_view name) {
    if (AnimatorParameterValue* p = Find(name)) p->value = 0;
}
void Animator::SetParameterWithoutNotify(std::string_view name, AnimatorParameterType type, float value) {
    Set(name, type, value, false);
}

// A parameter that was never set reads as 0, so IfNot holds for it and If does not. Equals
// compares floats exactly.
bool Animator::Holds(const AnimatorCondition& c) const {
    float v = GetFloat(c.parameter);
    switch (c.mode) {
    case AnimatorConditionMode::If:
        return v != 0;
    case AnimatorConditionMode::IfNot:
        return v == 0;
    case AnimatorConditionMode::Greater:
        return v > c.threshold;
    case AnimatorConditionMode::Less:
        return v < c.threshold;
    case AnimatorConditionMode::Equals:
        return v == c.threshold;
    case AnimatorConditionMode::NotEqual:
        return v != c.threshold;
    }
    return false;
}

// The order in the controller is the priority: the first match wins. A transition without
// conditions matches whenever its from state does, and one that leads to an unknown state is
// skipped, so callers can rely on finding the target.
const AnimatorTransition* Animator::PickTransition() const {
    for (const auto& t : controller_->transitions) {
        if (!t.from.empty() && t.from != current_) continue;
        // From-any transitions do not restart the state they lead to.
        if (t.from.empty() && t.to == current_) continue;
        if (!controller_->FindState(t.to)) continue;
        if (std::all_of(t.conditions.begin(), t.conditions.end(), [&](const auto& c) { return Holds(c); }))
            return &t;
    }
    return nullptr;
}

GameObject* Animator::Resolve(const std::string& path) {
    if (path.empty()) return &gameObject();
    Transform* t = transform().Find(path);
    if (!t) {
        device().GetLog().Warning(
            Str("[ANIM] ", gameObject().Name(), ": no child \"", path, "\" to animate"));
        return nullptr;
    }
    return &t->gameObject();
}

// The starting values are read from the transforms as they stand now, so a transition that
// interrupts a blend carries on from the halfway pose without a jump. Poses whose child is not
// found are logged and left out.
void Animator::Begin(const AnimatorState& state, float duration) {
    current_ = state.name;
    target_ = &state;
    duration_ = std::max(duration, 0.0f);
    elapsed_ = 0;
    blending_ = true;
    channels_.clear();
    for (const auto& pose : state.poses) {
        GameObject* g = Resolve(pose.path);
        if (!g) continue;
        Transform& t = g->transform();
        channels_.push_back(
            {Ref<GameObject>(g), &pose, t.LocalPosition(), t.LocalScale(), t.LocalRotation()});
    }
    ApplyVisibility(true);
}

// Called with true as a blend starts and with false as it ends, so objects that appear are visible
// during the blend and those that go stay until it is over.
void Animator::ApplyVisibility(bool showing) {
    if (!target_) return;
    for (const auto& v : target_->visibility) {
        if (v.active != showing) continue;
        if (GameObject* g = Resolve(v.path)) g->SetActive(v.active);
    }
}

// k runs from 0 at the recorded start to 1 at the pose. Parts the pose leaves empty are not
// written, so other code may drive them.
void Animator::Apply(float k) {
    for (auto& c : channels_) {
        GameObject* g = c.target.Get();
        if (!g) continue;
        Transform& t = g->transform();
        if (c.pose->position) t.SetLocalPosition(Vector3::Lerp(c.fromPosition, *c.pose->position, k));
        if (c.pose->rotation) t.SetLocalRotation(Quaternion::Slerp(c.fromRotation, *c.pose->rotation, k));
        if (c.pose->scale) t.SetLocalScale(Vector3::Lerp(c.fromScale, *c.pose->scale, k));
    }
}

void Animator::Play(std::string_view stateName) {
    if (!controller_) return;
    const AnimatorState* s = controller_->FindState(stateName);
    if (!s) {
        device().GetLog().Warning(Str("[ANIM] ", gameObject().Name(), ": no state \"", stateName, "\""));
        return;
    }
    // Marks the start state as entered, or the first Advance would replace the played state with
    // the default one.
    entered_ = true;
    Begin(*s, 0);
    FinishBlend();
}

void Animator::FinishBlend() {
    if (!blending_) return;
    Apply(1);
    ApplyVisibility(false);
    blending_ = false;
    channels_.clear();
}

void Animator::Advance(float dt) {
    if (!controller_) return;
    if (!entered_) {
        entered_ = true;
        if (const AnimatorState* s = controller_->DefaultState()) {
            Begin(*s, 0);
            FinishBlend();
        }
    }
    if (const AnimatorTransition* t = PickTransition()) {
        // Triggers are cleared before the blend begins, so one SetTrigger causes one transition.
        // The value is written directly and listeners are not told.
        for (const auto& c : t->conditions)
            if (AnimatorParameterValue* p = Find(c.parameter); p && p->type == AnimatorParameterType::Trigger)
                p->value = 0;
        const AnimatorState* s = controller_->FindState(t->to);
        Begin(*s, t->duration >= 0 ? t->duration : s->blendDuration);
    }
    if (!blending_) return;
    elapsed_ += std::max(dt, 0.0f);
    // With a duration of 0.25 and steps of 0.1, the blend stands at 0.4, then 0.8, and the third
    // step passes the end and finishes it. Testing for zero here also keeps the division below
    // valid.
    if (duration_ <= 0 || elapsed_ >= duration_) {
        FinishBlend();
        return;
    }
    Apply(elapsed_ / duration_);
}

void Animator::OnFirstFrame() {
    // A step of zero enters the default state at once, so its poses are in place without waiting
    // for the late tick.
    Advance(0);
}

void Animator::OnLateTick() {
    const Time& time = device().GetTime();
    Advance(unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
}

} // namespace bramble
