#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "world/DaylightLook.h"
#include <optional>

namespace bramble {

// Turns the sun (its object) about its own x axis, one full turn every rotationTime seconds, and
// lets the sun's light, the ambient light, the sky and the fog follow its height, so night is dark
// and blue and dawn warm. While the depth lighting holds the ambient light, it is left alone.
class DayNightCycle : public Component {
public:
    float rotationTime = 600;
    BRAMBLE_FIELDS(DayNightCycle, rotationTime)

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

    // The sun's height above the horizon in degrees (negative at night).
    float SunElevation() const;

private:
    void ApplyLook();
    // The scene's look as it was set up, used as the day look and put back when the sun goes.
    std::optional<DaylightLook> day_;
};

} // namespace bramble
