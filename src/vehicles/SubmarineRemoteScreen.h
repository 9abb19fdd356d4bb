#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace bramble {

// The submarine remote's part of the player's screen: the call button and the signal text the docks
// fill. The elements sit on the player's canvas; the feature that owns them switches them.
class SubmarineRemoteScreen : public Component {
public:
    Ref<GameObject> UseRemoteButton;
    Ref<Text> SubmarineRemotePanel;
    BRAMBLE_FIELDS(SubmarineRemoteScreen, UseRemoteButton, SubmarineRemotePanel)

};

} // namespace bramble
