#pragma once
#include "engine/core/Routine.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/ServerRpc.h"
#include <cstdint>

namespace bramble {

class AbilityScreen;
class PlayerHandler;
class PlayerHand;
class PlayerMovement;

// Eating and using held items: the speed and laser fruit give timed abilities on one shared timer
// (60 seconds per fruit), the relics start a world event for 15 minutes. The laser eyes and speed
// trails show on every device. Sits beside the PlayerHandler on the player's object.
class PlayerAbilities : public NetworkedComponent {
public:
    static constexpr int kSecondsPerFruit = 60;
    static constexpr double kRelicSeconds = 900;
    static constexpr float kSpeedAbility = 100;
    static constexpr float kSpeedStepDelay = 0.2f;
    static constexpr float kWalkSpeed = 10;
    static constexpr float kDriveSpeed = 20;
    static constexpr float kWalkStepDelay = 0.25f;

    int32_t AbilityTimeRemaining = 0;
    BRAMBLE_FIELDS(PlayerAbilities, AbilityTimeRemaining)


    // The eat button: starts EatFruit for the held item.
    void ConsumeFruit();
    // The use button: a relic starts its world event.
    void UseRelic();
    Routine EatFruit();
    Routine AbilityCountdown();
    Routine EventTime();
    Routine EventTime2(int boost);

    bool CountdownRunning() const { return countdownRunning_; }

    // Shows or hides the effects of this player copy: through the host in a network game.
    void ShowLazerEyes(bool state);
    void ShowSpeedTrails(bool state);

    // Only the owner of a player copy switches its effects; the host refuses anyone else.
    void SetLazerEyesServerRpc(bool State);
    ServerRpc<&PlayerAbilities::SetLazerEyesServerRpc> setLazerEyesServerRpc{this, 106171091u,
                                                                             RpcOwnership::OwnerOnly};
    void SetLazerEyesClientRpC(bool state);
    ClientRpc<&PlayerAbilities::SetLazerEyesClientRpC> setLazerEyesClientRpC{this, 3177724078u};
    void SetSpeedTrailServerRpc(bool State);
    ServerRpc<&PlayerAbilities::SetSpeedTrailServerRpc> setSpeedTrailServerRpc{this, 1558808345u,
                                                                               RpcOwnership::OwnerOnly};
    void SetSpeedTrailClientRpC(bool state);
    ClientRpc<&PlayerAbilities::SetSpeedTrailClientRpC> setSpeedTrailClientRpC{this, 1906597693u};

private:
    PlayerHandler* Player() const;
    PlayerHand* Hand() const;
    PlayerMovement* Movement() const;
    AbilityScreen* Screen() const;
    void CloseUp(bool on);
    void AddAbilityTime();
    void ShowCountdown();

    bool countdownRunning_ = false;
};

} // namespace bramble

BRAMBLE_NETWORKED(PlayerAbilities)
