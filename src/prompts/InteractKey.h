#pragma once
#include "engine/core/Component.h"

namespace bramble {

// The desktop's interact key (the player's setting, E at first): presses the button of the
// nearest prompt whose panel is on screen, as a tap on it would.
class InteractKey : public Component {
public:
    void OnFrame() override;
};

} // namespace bramble
