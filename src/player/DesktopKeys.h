#pragma once
#include "engine/core/Component.h"

namespace bramble {

class SettingsHandler;

// The desktop's keys for the local player's screen: the pause key opens and closes the pause
// menu (and leaves the settings page), the chat key opens the chat in a network game. The keys are
// the player's settings; none acts while a text field has the typing.
class DesktopKeys : public Component {
public:
    Ref<SettingsHandler> settings;
    BRAMBLE_FIELDS(DesktopKeys, settings)

    void OnFrame() override;
};

} // namespace bramble
