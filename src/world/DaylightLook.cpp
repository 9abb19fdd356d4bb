/*
 * Blends a scene's day look with a fixed night look by the sun's height. Ambient, sky and fog
 * share one blend, the sun's strength and colour follow ranges of their own, and the dusk glow is
 * laid over horizon and fog last.
 */
#include "world/DaylightLook.h"
#include "engine/math/Mathf.h"
#include <cmath>

namespace bramble {

namespace {

Color Hex(unsigned rgb) {
    return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f, 1};
}

// Eases in and out between the edges: a quarter of the way gives about 0.16, halfway gives 0.5.
float Smooth(float edge0, float edge1, float v) {
    float t = Mathf::InverseLerp(edge0, edge1, v);
    return t * t * (3 - 2 * t);
}

} // namespace

DaylightLook DaylightLook::Night() {
    DaylightLook n;
    n.sunIntensity = 0;
    n.sunColor = Hex(0xFFB36B);
    // Moonlight: dim and blue, but the island still reads.
    n.ambient = {0.18f, 0.21f, 0.36f, 1};
    n.skyZenith = Hex(0x1B2A52);
    n.skyHorizon = Hex(0x3C4F86);
    n.skyColor = n.skyHorizon;
    n.fogColor = n.skyHorizon;
    return n;
}

float DaylightLook::DayShare(float sunElevationDegrees) {
    // The sky starts to lighten while the sun is still 8 degrees below the horizon and is half way
    // to day at 2 degrees.
    return Smooth(-8.0f, 12.0f, sunElevationDegrees);
}

DaylightLook DaylightLook::At(float elevation, const DaylightLook& day) {
    const DaylightLook night = Night();
    const Color dusk = Hex(0xFFB36B);
    float t = DayShare(elevation);
    DaylightLook out;
    // Direct sunlight is gone at -3 degrees, before the sky reaches full night at -8.
    out.sunIntensity = day.sunIntensity * Smooth(-3.0f, 8.0f, elevation);
    // A low sun is warm; it whitens as it climbs.
    out.sunColor = Color::Lerp(dusk, day.sunColor, Smooth(0.0f, 25.0f, elevation));
    out.ambient = Color::Lerp(night.ambient, day.ambient, t);
    out.skyZenith = Color::Lerp(night.skyZenith, day.skyZenith, t);
    out.skyHorizon = Color::Lerp(night.skyHorizon, day.skyHorizon, t);
    // The glow sits on the horizon while the sun is near it.
    float glow = Mathf::Clamp01(1.0f - std::fabs(elevation - 1.0f) / 10.0f);
    // The glow peaks at 1 degree and is gone at -9 and 11. At 6 degrees it is 0.5, so the dusk
    // colour takes 0.325 of the mix.
    out.skyHorizon = Color::Lerp(out.skyHorizon, dusk, glow * 0.65f);
    out.skyColor = Color::Lerp(night.skyColor, day.skyColor, t);
    out.fogColor = Color::Lerp(night.fogColor, day.fogColor, t);
    out.fogColor = Color::Lerp(out.fogColor, dusk, glow * 0.65f);
    return out;
}

} // namespace bramble
