/*
 * Fills and searches the tables an Animator plays from. The Add methods append and return the
 * controller, so content code can chain them; they check neither names nor references. Finish
 * building before handing out state pointers, since a later AddState can move the vector they
 * point into.
 */
#include "engine/animation/AnimatorController.h"

namespace bramble {

AnimatorController& AnimatorController::AddBool(std::string name, bool value) {
    parameters.push_back({std::move(name), AnimatorParameterType::Bool, value ? 1.0f : 0.0f});
    return *this;
}

// Values are held as float, so whole numbers are exact only up to 16777216.
AnimatorController& AnimatorController::AddInt(std::string name, int value) {
    parameters.push_back({std::move(name), AnimatorParameterType::Int, float(value)});
    return *this;
}

AnimatorController& AnimatorController::AddFloat(std::string name, float value) {
    parameters.push_back({std::move(name), AnimatorParameterType::Float, value});
    return *this;
}

AnimatorController& AnimatorController::AddTrigger(std::string name) {
    parameters.push_back({std::move(name), AnimatorParameterType::Trigger, 0});
    return *this;
}

AnimatorController& AnimatorController::AddState(AnimatorState state) {
    states.push_back(std::move(state));
    return *this;
}

AnimatorController& AnimatorController::AddTransition(std::string from, std::string to,
                                                      std::vector<AnimatorCondition> conditions,
                                                      float duration) {
    transitions.push_back({std::move(from), std::move(to), std::move(conditions), duration});
    return *this;
}

// With duplicate names the first state added wins.
const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// A default name that matches no state falls back to the first one; the result is null only when
// there are no states.
const AnimatorState* AnimatorController::DefaultState() const {
    if (const AnimatorState* s = FindState(defaultState)) return s;
    return states.empty() ? nullptr : &states.front();
}

} // namespace bramble
