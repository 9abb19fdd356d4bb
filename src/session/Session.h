#pragma once
#include "engine/core/Object.h"
#include <optional>
#include <string>

namespace bramble {

class Component;
class Device;

// What kind of game this device runs and who plays it here: a single-player or a network game,
// whether this device owns the world, and the local player. Every game folder asks here instead
// of asking the folders that decide it.
class Session {
public:
    // What the loading screen carries from the menu into the game scene.
    class Carrier {
    public:
        virtual ~Carrier() = default;
        virtual bool CarriesMultiplayer() const = 0;
        virtual const std::string& CarriedJoinCode() const = 0;
    };

    explicit Session(Device& device) : device_(device) {}
    static Session& Of(Device& device);

    // The game scene's player fetcher decides the kind of game at scene start; the decision holds
    // until that decider goes.
    void Decide(const Object& decider, bool multiplayer);
    void Forget(const Object& decider);
    bool Decided() const { return decider_ != nullptr; }
    // The multiplayer flag of the running game scene: false before it decided, or without one.
    bool IsMultiplayer() const { return Decided() && multiplayer_; }
    // A single player, or the host of a network game.
    bool OwnsTheWorld() const;

    void SetCarrier(Component& component, const Carrier& carrier);
    void ClearCarrier(const Component& component);
    // The flag the loading screen carries; none while there is no loading screen.
    std::optional<bool> CarriedMultiplayer() const;
    // The hosted game's join code the loading screen carries (empty when none).
    std::string CarriedJoinCode() const;

    // The component of the player this device's user controls, as the player code published it.
    Component* LocalPlayer() const;
    void SetLocalPlayer(Component* player);

private:
    Device& device_;
    const Object* decider_ = nullptr;
    bool multiplayer_ = false;
    Ref<Component> carrierComponent_;
    const Carrier* carrier_ = nullptr;
    Ref<Component> localPlayer_;
};

} // namespace bramble
