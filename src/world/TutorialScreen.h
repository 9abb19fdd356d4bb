#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace bramble {

// The tutorial's part of the player's screen: the to-do text and the tutorial panels. The elements sit
// on the player's canvas; the feature that owns them switches them.
class TutorialScreen : public Component {
public:
    Ref<Text> toDoText;
    Ref<GameObject> TutorialPanels;
    BRAMBLE_FIELDS(TutorialScreen, toDoText, TutorialPanels)

};

} // namespace bramble
