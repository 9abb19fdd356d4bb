#pragma once

namespace bramble {

class CharacterController;

// What the driving player needs of a vehicle it sits in; the vehicle's own component lives in a
// folder above the player and implements it.
class DrivableVehicle {
public:
    virtual ~DrivableVehicle() = default;
    // The driven body the player side moves.
    virtual CharacterController* DrivenBody() = 0;
    // The vehicle's end of driving on the driver's device: parked body back, prompt back.
    virtual void ExitVehicle() = 0;
    // The host refused this device's entry: undo it locally without telling anyone.
    virtual void CancelEnter() = 0;
    // Whether the host already seats someone else in it (asked on the host).
    virtual bool IsBeingDrivenHere() const = 0;
    // Hides or shows the enter prompt on every device, through the host.
    virtual void SetPromptShown(bool shown) = 0;
    // The driver's device went away: park where it stands, prompt back for everyone (host only).
    virtual void DriverLeft() = 0;
    // A vehicle with its own wheels drives from the stick itself; the player only sits in it.
    virtual bool MovesItself() const { return false; }
};

} // namespace bramble
