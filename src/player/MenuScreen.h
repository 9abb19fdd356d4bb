#pragma once
#include "engine/core/Component.h"

namespace bramble {

// The menus' part of the player's screen: the pause menu and the zones menu (a prompt opens it).
class MenuScreen : public Component {
public:
    Ref<GameObject> ZonesMenu;
    Ref<GameObject> PauseMenu;
    BRAMBLE_FIELDS(MenuScreen, ZonesMenu, PauseMenu)
};

} // namespace bramble
