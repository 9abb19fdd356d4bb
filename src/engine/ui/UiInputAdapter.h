#pragma once
#include "engine/ui/UiInput.h"

namespace bramble {

class InputModule;

// This frame's touches, mouse, keys and typed text as the canvas sees them. While the input module
// turns the mouse into finger 0 (desktops without a touch screen), the mouse buttons are left out
// for that press so that one click is not handled twice; the mouse position still answers
// IsPointerOverUI().
UiInputFrame UiInputFromInputModule(const InputModule& input);

} // namespace bramble
