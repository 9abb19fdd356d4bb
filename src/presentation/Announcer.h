#pragma once
#include "engine/math/Color.h"
#include <string>

namespace bramble {

// The big pulsing line across the player's screen. The island's event component shows it and
// publishes itself as the device's instance of this, so world objects can announce without it.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void Announce(std::string message, Color colour, float seconds) = 0;
};

} // namespace bramble
