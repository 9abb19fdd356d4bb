#pragma once
#include "engine/core/Object.h"
#include "engine/net/AnimatorParameters.h"
#include <map>
#include <memory>

namespace bramble {

class Animator;

// Lets the network animator drive the engine's Animator. The Animator keeps its listeners for
// its whole life, so the one registered here only reaches this adapter while it exists.
class AnimatorAdapter : public AnimatorParameters {
public:
    explicit AnimatorAdapter(Animator& animator);
    ~AnimatorAdapter() override;

    bool GetBool(const std::string& name) const override;
    void SetBool(const std::string& name, bool value) override;
    int GetInteger(const std::string& name) const override;
    void SetInteger(const std::string& name, int value) override;
    int AddParameterListener(Listener listener) override;
    void RemoveParameterListener(int token) override;

private:
    struct Listeners {
        std::map<int, Listener> byToken;
        int last = 0;
    };
    Ref<Animator> animator_;
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    bool hooked_ = false;
};

} // namespace bramble
