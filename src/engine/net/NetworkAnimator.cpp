/*
 * Records the bool and int values that an animator's parameters take and repeats them on other
 * devices. On the host a listener records each change and sends it through setBool or setInt; on a
 * client the receiving methods write it into the local animator. The same record goes into the
 * spawn state, which gives a late joiner the present values.
 */
#include "engine/net/NetworkAnimator.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/net/AnimatorAdapter.h"

namespace bramble {

namespace {
constexpr size_t kMaxParameters = 256;
constexpr size_t kMaxParameterName = 128;
} // namespace

void NetworkAnimator::OnCreate() {
    // An animator given before creation is kept, and no adapter is made.
    if (animator_) return;
    if (auto* a = GetComponent<Animator>()) {
        ownAdapter_ = std::make_unique<AnimatorAdapter>(*a);
        SetAnimator(ownAdapter_.get());
    }
}

void NetworkAnimator::SetAnimator(AnimatorParameters* animator) {
    // The listener captures this, so it must come off the old animator before the pointer changes;
    // OnDestroy relies on this by passing nullptr.
    if (animator_ && listener_) animator_->RemoveParameterListener(listener_);
    animator_ = animator;
    listener_ = 0;
    if (animator_)
        listener_ = animator_->AddParameterListener(
            [this](const std::string& name, AnimatorParameterKind kind) { OnParameterChanged(name, kind); });
}

void NetworkAnimator::OnParameterChanged(const std::string& name, AnimatorParameterKind kind) {
    // Values arriving from the host are not sent on; a client's own settings stay its own.
    if (applying_ || !animator_ || (IsSpawned() && !IsHost())) return;
    // ReadSpawnState rejects longer names, and one of them would make the whole spawn state fail
    // to read.
    if (name.size() > kMaxParameterName) return;
    int value =
        kind == AnimatorParameterKind::Bool ? int(animator_->GetBool(name)) : animator_->GetInteger(name);
    values_[name] = {kind, value};
    // Before the spawn the value is only recorded; WriteSpawnState carries it later.
    if (!IsSpawned()) return;
    if (kind == AnimatorParameterKind::Bool)
        setBool(name, value != 0);
    else
        setInt(name, value);
}

void NetworkAnimator::Apply(const std::string& name, AnimatorParameterKind kind, int value) {
    values_[name] = {kind, value};
    if (!animator_) return;
    // Setting the animator can call the listener; the flag stops an arriving value from being
    // handled as a local change.
    applying_ = true;
    if (kind == AnimatorParameterKind::Bool)
        animator_->SetBool(name, value != 0);
    else
        animator_->SetInteger(name, value);
    applying_ = false;
}

void NetworkAnimator::SetBoolClientRpc(std::string name, bool value) {
    if (!IsHost()) Apply(name, AnimatorParameterKind::Bool, value);
}

void NetworkAnimator::SetIntClientRpc(std::string name, int32_t value) {
    if (!IsHost()) Apply(name, AnimatorParameterKind::Int, value);
}

void NetworkAnimator::WriteSpawnState(WireWriter& w) const {
    w.VarU(values_.size());
    for (const auto& [name, kv] : values_) {
        w.Text(name);
        // True marks an int. ReadSpawnState must read name, flag and value in this same order.
        w.Bool(kv.first == AnimatorParameterKind::Int);
        w.VarI(kv.second);
    }
}

// With apply false it reads the same bytes and changes nothing, so a state can be checked before
// it is used.
bool NetworkAnimator::ReadSpawnState(WireReader& r, bool apply) {
    uint64_t n = 0;
    if (!r.VarU(n) || n > kMaxParameters) return r.Fail();
    for (uint64_t i = 0; i < n; ++i) {
        std::string name;
        bool isInt = false;
        int32_t value = 0;
        if (!r.Text(name, kMaxParameterName) || !r.Bool(isInt) || !r.VarI32(value)) return false;
        if (apply) Apply(name, isInt ? AnimatorParameterKind::Int : AnimatorParameterKind::Bool, value);
    }
    return true;
}

} // namespace bramble
