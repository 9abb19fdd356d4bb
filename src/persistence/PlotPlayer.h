#pragma once

namespace bramble {

// What the plot save needs of the local player, which lives in a folder above this one: the
// player implements it and publishes itself as the session's local player.
class PlotPlayer {
public:
    virtual ~PlotPlayer() = default;
    virtual double StoredMoney() const = 0;
    // Takes the money read at load and shows it.
    virtual void RestoreMoney(double money) = 0;
    // Closing the game: saves as save-and-exit does, without going back to the menu.
    virtual void SaveOnQuit() = 0;
    // The player's body entered (true) or left the plot's volume.
    virtual void SetInBuildZone(bool inside) = 0;
};

} // namespace bramble
