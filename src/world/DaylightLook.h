#pragma once
#include "engine/math/Color.h"

namespace bramble {

// What the sky and the light look like for a sun at a given height above the horizon (degrees,
// -90 straight below, 90 overhead): the scene's own day look by day, a moonlit blue by night and
// a warm glow at the horizon around dawn and dusk.
struct DaylightLook {
    float sunIntensity = 1;
    Color sunColor;
    Color ambient;
    Color skyZenith;
    Color skyHorizon;
    Color skyColor; // what shiny surfaces reflect
    Color fogColor;

    // The night look every scene shares.
    static DaylightLook Night();
    // How far towards full day the sky is at this sun height: 0 at night, 1 by day.
    static float DayShare(float sunElevationDegrees);
    // `day` is the scene's look with the sun high.
    static DaylightLook At(float sunElevationDegrees, const DaylightLook& day);
};

} // namespace bramble
