#pragma once
#include <functional>
#include <string>

namespace bramble {

enum class AnimatorParameterKind { Bool, Int };

// What the network animator needs of an animator: named bool and int parameters and a note when
// one changes. The animator (or an adapter around it) implements it.
class AnimatorParameters {
public:
    using Listener = std::function<void(const std::string& name, AnimatorParameterKind kind)>;
    virtual ~AnimatorParameters() = default;
    virtual bool GetBool(const std::string& name) const = 0;
    virtual void SetBool(const std::string& name, bool value) = 0;
    virtual int GetInteger(const std::string& name) const = 0;
    virtual void SetInteger(const std::string& name, int value) = 0;
    virtual int AddParameterListener(Listener listener) = 0;
    virtual void RemoveParameterListener(int token) = 0;
};

} // namespace bramble
