#pragma once
#include "engine/core/Component.h"

namespace bramble {

// Keeps exactly one connection manager alive from the main menu into the game.
class NetworkManagerPersists : public Component {
public:
    BRAMBLE_COMPONENT(NetworkManagerPersists)

    static NetworkManagerPersists* instance();
    void OnCreate() override;
    void OnDestroy() override;
};

} // namespace bramble
