#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace bramble {

// The tutorial's part of the player's screen: the to-do text, the help panels shown at its end
// and the skip button. The elements sit on the player's canvas; the tutorial switches them.
class TutorialScreen : public Component {
public:
    Ref<Text> toDoText;
    Ref<GameObject> ToDoPanel; // what shows and hides with the text (its card)
    Ref<GameObject> TutorialPanels;
    Ref<GameObject> SkipButton;
    BRAMBLE_FIELDS(TutorialScreen, toDoText, ToDoPanel, TutorialPanels, SkipButton)

};

} // namespace bramble
