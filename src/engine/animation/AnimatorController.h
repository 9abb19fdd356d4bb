#pragma once
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

enum class AnimatorParameterType { Bool, Int, Float, Trigger };

struct AnimatorParameterDesc {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

// Where one child (a path of names below the animator's object; empty for the object itself)
// stands in a state. Channels left empty are not driven by the state.
struct AnimatorPose {
    std::string path;
    std::optional<Vector3> position;
    std::optional<Quaternion> rotation;
    std::optional<Vector3> scale;
};

struct AnimatorVisibility {
    std::string path;
    bool active = true;
};

struct AnimatorState {
    std::string name;
    std::vector<AnimatorPose> poses;
    std::vector<AnimatorVisibility> visibility;
    float blendDuration = 0.25f; // seconds to reach this state's poses
};

struct AnimatorTransition {
    std::string from; // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions; // all must hold; triggers among them are consumed
    float duration = -1;                       // negative: the target state's blendDuration
};

// The description an Animator plays: its parameters, its states with their target poses and
// visibility, and the transitions between them. Built once in content code and shared by every
// animator of the same kind of object.
class AnimatorController {
public:
    std::vector<AnimatorParameterDesc> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState; // empty: the first state

    AnimatorController& AddBool(std::string name, bool value = false);
    AnimatorController& AddInt(std::string name, int value = 0);
    AnimatorController& AddFloat(std::string name, float value = 0);
    AnimatorController& AddTrigger(std::string name);
    AnimatorController& AddState(AnimatorState state);
    AnimatorController& AddTransition(std::string from, std::string to,
                                      std::vector<AnimatorCondition> conditions, float duration = -1);

    const AnimatorState* FindState(std::string_view name) const;
    const AnimatorState* DefaultState() const;
};

} // namespace bramble
