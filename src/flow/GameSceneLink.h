#pragma once
#include <string>

namespace bramble {

class Device;

// What the menu, loading screen and multiplayer code need of the local player and the player
// fetcher of the game scene. The game scene publishes one as a device instance; without one the
// loading screen still ends and the multiplayer flag comes from the loading screen.
class GameSceneLink {
public:
    virtual ~GameSceneLink() = default;
    virtual bool IsMultiplayer() const = 0;
    virtual void SetMultiplayerCode(const std::string& code) = 0;
    // Puts the local player back at the spawn point, out of any vehicle, hand emptied.
    virtual void Drown() = 0;
    virtual void MovePlayerToSpawnPoint() = 0;
    virtual void ShowCameraCanvas() = 0;
    virtual bool ChatMenuActive() const = 0;

    static GameSceneLink* Of(Device& device);
};

} // namespace bramble
