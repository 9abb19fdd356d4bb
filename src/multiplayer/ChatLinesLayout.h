#pragma once
#include "engine/core/Component.h"

namespace bramble {

// Stacks the chat lines under its object from the bottom up, newest lowest, so the latest lines
// stay in view inside the panel's mask.
class ChatLinesLayout : public Component {
public:
    float spacing = 12;
    BRAMBLE_FIELDS(ChatLinesLayout, spacing)

    void OnLateTick() override;
};

} // namespace bramble
