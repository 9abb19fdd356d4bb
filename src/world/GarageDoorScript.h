#pragma once
#include "engine/animation/Animator.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include "prompts/PromptTargets.h"

namespace bramble {

// A garage door any player opens and closes. Its state is shared through the host and comes
// back from the plot file with the garage it belongs to.
class GarageDoorScript : public NetworkedComponent, public GarageDoorTarget {
public:
    Replicated<bool> IsGarageDoorOpen{this, "IsGarageDoorOpen", false};
    Ref<Animator> GarageDoorAnimator;
    BRAMBLE_FIELDS(GarageDoorScript, IsGarageDoorOpen, GarageDoorAnimator)
    bool SavedWithPlot() const override { return true; }

    static constexpr const char* kStateParameter = "GarageDoorState";

    void OnFirstFrame() override;
    void OnDestroy() override;

    // GarageDoorTarget: the single-player toggle, and the network form through the host.
    void InterractWithGarageDoor() override;
    void InterractWithGarageDoorNetworked() override { interractWithGarageDoorServerRpc(); }

    void InterractWithGarageDoorServerRpc();
    ServerRpc<&GarageDoorScript::InterractWithGarageDoorServerRpc> interractWithGarageDoorServerRpc{this,
                                                                                                   2089362375u};
    void UpdateGarageDoor(bool previousValue, bool newValue);

private:
    void ShowState();
    Replicated<bool>::ListenerId listener_ = 0;
};

} // namespace bramble

BRAMBLE_NETWORKED(GarageDoorScript)
