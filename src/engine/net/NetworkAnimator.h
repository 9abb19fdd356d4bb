#pragma once
#include "engine/net/AnimatorParameters.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include <map>
#include <memory>
#include <string>

namespace bramble {

// Mirrors the bool and int parameters the host sets on an animator to every device, late
// joiners included. Parameters set on a client stay on that client. Without an animator given,
// it drives the Animator on its own object.
class NetworkAnimator : public NetworkedComponent {
public:
    static constexpr uint32_t kSetBoolWireId = 0x7e1a0b01;
    static constexpr uint32_t kSetIntWireId = 0x7e1a0b02;

    void SetAnimator(AnimatorParameters* animator);
    AnimatorParameters* Target() const { return animator_; }

    void SetBoolClientRpc(std::string name, bool value);
    void SetIntClientRpc(std::string name, int32_t value);
    ClientRpc<&NetworkAnimator::SetBoolClientRpc> setBool{this, kSetBoolWireId};
    ClientRpc<&NetworkAnimator::SetIntClientRpc> setInt{this, kSetIntWireId};

    void WriteSpawnState(WireWriter& w) const override;
    bool ReadSpawnState(WireReader& r, bool apply) override;
    void OnCreate() override;
    void OnDestroy() override { SetAnimator(nullptr); }
    BRAMBLE_COMPONENT(NetworkAnimator)

private:
    void OnParameterChanged(const std::string& name, AnimatorParameterKind kind);
    void Apply(const std::string& name, AnimatorParameterKind kind, int value);

    AnimatorParameters* animator_ = nullptr;
    std::unique_ptr<AnimatorParameters> ownAdapter_;
    int listener_ = 0;
    bool applying_ = false;
    std::map<std::string, std::pair<AnimatorParameterKind, int>> values_;
};

} // namespace bramble

BRAMBLE_NETWORKED(NetworkAnimator)
