#pragma once
#include "engine/math/Color.h"

namespace bramble {

// The scene-wide look: ambient light, reflections, sky and fog. Game code changes these at run
// time (deep water turns the ambient light red).
struct RenderSettings {
    Color ambientLight{0.42f, 0.45f, 0.50f, 1.0f};
    float reflectionIntensity = 1.0f;
    // What water and shiny surfaces reflect.
    Color skyColor{0.53f, 0.76f, 0.96f, 1.0f};
    // Cameras that clear to the sky draw a vertical gradient: the horizon colour at and below the
    // horizon, blending to the zenith colour straight up. A clear day by default.
    Color skyZenith{0x5B / 255.0f, 0xB8 / 255.0f, 0xF0 / 255.0f, 1.0f};
    Color skyHorizon{0xCF / 255.0f, 0xEF / 255.0f, 1.0f, 1.0f};
    // Light distance fog in the horizon colour, so far sea melts into the sky.
    bool fog = true;
    Color fogColor{0xCF / 255.0f, 0xEF / 255.0f, 1.0f, 1.0f};
    float fogStart = 70.0f;
    float fogEnd = 290.0f;
    float shadowDistance = 60.0f; // shadows are drawn this far from the main camera
    // Shadows fade out over this outer share of the shadow area, so they never end in a hard edge.
    float shadowFade = 0.25f;
    int shadowMapSize = 2048;
};

// What the last frame cost.
struct RenderStats {
    int drawCalls = 0;
    // The calls the shadow map in use was drawn with; when nothing casting or the light moved, it
    // is kept from an earlier frame (shadowMapsReused) and none were made this frame.
    int shadowDrawCalls = 0;
    int shadowMapsReused = 0;
    int instances = 0;
    int triangles = 0;
    int cameras = 0;
    // Of drawCalls, those of cameras drawing into textures (the rest drew the screen).
    int textureDrawCalls = 0;
    // Texture cameras left out because nothing on screen showed their texture.
    int camerasSkipped = 0;
};

} // namespace bramble
