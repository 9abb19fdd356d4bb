/*
 * Both actions destroy the page's whole object, not just this component.
 */
#include "world/TutorialPanel.h"
#include "engine/core/Device.h"

namespace bramble {

void TutorialPanel::Next() {
    device().Destroy(&gameObject());
}

void TutorialPanel::EndTutorial() {
    device().Destroy(&gameObject());
}

} // namespace bramble
