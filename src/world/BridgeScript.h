#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "prompts/PromptTargets.h"
#include <string>

namespace bramble {

// A bridge that a lever raises and lowers. Each device keeps its own bridges' state in its
// preferences, so a bridge stays as this player left it, across games.
class BridgeScript : public Component, public BridgeTarget {
public:
    Ref<Animator> bridgeanimator;
    int BridgeID = 0;
    BRAMBLE_FIELDS(BridgeScript, bridgeanimator, BridgeID)

    static constexpr const char* kDownParameter = "BridgeDown";
    static std::string Key(int bridgeID) { return "Bridge" + std::to_string(bridgeID); }

    void OnFirstFrame() override;
    void FlipLever() override;
    bool IsDown() const { return bridgeanimator && bridgeanimator->GetBool(kDownParameter); }
};

} // namespace bramble
