#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include <vector>

namespace bramble {

// On a desktop, the keys beside the on-screen buttons: interact (while a prompt is on screen),
// pause, chat and screenshot, each naming the key the player's settings give it. Hidden where
// the screen is touched instead.
class KeyHints : public Component {
public:
    // Each a key cap holding its text.
    Ref<GameObject> interactHint;
    Ref<GameObject> pauseHint;
    Ref<GameObject> chatHint;
    Ref<GameObject> screenshotHint;
    // Panels the screenshot hint steps aside for while they show over it (on a narrow screen the
    // selection's buttons reach the corner it sits in).
    std::vector<Ref<GameObject>> screenshotGivesWay;
    BRAMBLE_FIELDS(KeyHints, interactHint, pauseHint, chatHint, screenshotHint, screenshotGivesWay)

    void OnFrame() override;

    // The hint text of an action: its key's name, in capitals.
    static std::string HintFor(Device& device, int gameKey);
};

} // namespace bramble
