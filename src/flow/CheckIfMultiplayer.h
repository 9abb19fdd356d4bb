#pragma once
#include "engine/core/Component.h"

namespace bramble {

// Strips the networking parts of a scene object when the game runs in single player.
class CheckIfMultiplayer : public Component {
public:
    bool Hastransform = false;
    BRAMBLE_FIELDS(CheckIfMultiplayer, Hastransform)

    void OnFirstFrame() override;
    // The game's multiplayer flag: the player fetcher's when the game scene has one, else the
    // loading screen's.
    static bool GameIsMultiplayer(Device& device);
};

} // namespace bramble
