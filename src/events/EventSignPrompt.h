#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

// The event sign's prompt: near the sign, a panel offers the upcoming events.
class EventSignPrompt : public ProximityPrompt {
public:
    BRAMBLE_FIELDS(EventSignPrompt, uiPanelPrefab, yOffset)

protected:
    bool ShowRule() const override;
    void FillPanel(GameObject& panel) override;
};

} // namespace bramble

BRAMBLE_NETWORKED(EventSignPrompt)
