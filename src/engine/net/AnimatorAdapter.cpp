/*
 * Passes bool and integer parameter reads and writes through to an engine Animator, and fans its
 * change notices out to listeners kept in a token map. The first AddParameterListener hooks one
 * callback into the Animator; that callback reaches the map through a weak pointer, so it does
 * nothing once the adapter is gone.
 */
#include "engine/net/AnimatorAdapter.h"
#include "engine/animation/Animator.h"

namespace bramble {

AnimatorAdapter::AnimatorAdapter(Animator& animator) : animator_(&animator) {}

AnimatorAdapter::~AnimatorAdapter() = default;

bool AnimatorAdapter::GetBool(const std::string& name) const {
    return animator_ && animator_->GetBool(name);
}

void AnimatorAdapter::SetBool(const std::string& name, bool value) {
    if (animator_) animator_->SetBool(name, value);
}

int AnimatorAdapter::GetInteger(const std::string& name) const {
    return animator_ ? animator_->GetInteger(name) : 0;
}

void AnimatorAdapter::SetInteger(const std::string& name, int value) {
    if (animator_) animator_->SetInteger(name, value);
}

int AnimatorAdapter::AddParameterListener(Listener listener) {
    if (!hooked_ && animator_) {
        hooked_ = true;
        std::weak_ptr<Listeners> weak = listeners_;
        animator_->AddParameterListener([weak](const AnimatorParameterValue& p) {
            auto ls = weak.lock();
            if (!ls) return;
            AnimatorParameterKind kind;
            if (p.type == AnimatorParameterType::Bool)
                kind = AnimatorParameterKind::Bool;
            else if (p.type == AnimatorParameterType::Int)
                kind = AnimatorParameterKind::Int;
            else
                return; // floats and triggers are not synchronised
            // The loop runs over a copy because a listener may add or remove listeners while it
            // runs, which would upset a loop over the map itself; one removed mid-round is still
            // called in that round.
            auto copy = ls->byToken;
            for (auto& [token, l] : copy)
                if (l) l(p.name, kind);
        });
    }
    listeners_->byToken[++listeners_->last] = std::move(listener);
    return listeners_->last;
}

void AnimatorAdapter::RemoveParameterListener(int token) {
    listeners_->byToken.erase(token);
}

} // namespace bramble
