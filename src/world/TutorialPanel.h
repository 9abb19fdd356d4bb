#pragma once
#include "engine/core/Component.h"

namespace bramble {

// One page of the help shown when the tutorial ends; its button takes the page away, showing
// the page beneath it.
class TutorialPanel : public Component {
public:
    BRAMBLE_COMPONENT(TutorialPanel)

    void Next();
    void EndTutorial();
};

} // namespace bramble
