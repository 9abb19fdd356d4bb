#pragma once
#include "engine/math/Color.h"

namespace bramble {

// The scene-wide look: ambient light, reflections, sky and fog. Game code changes these at run
// time (deep water turns the ambient light red).
struct RenderSettings {
    Color ambientLight{0.42f, 0.45f, 0.50f, 1.0f};
    float reflectionIntensity = 1.0f;
    Color skyColor{0.53f, 0.76f, 0.96f, 1.0f};
    bool fog = false;
    Color fogColor{0.70f, 0.82f, 0.92f, 1.0f};
    float fogStart = 40.0f;
    float fogEnd = 250.0f;
    float shadowDistance = 60.0f; // shadows are drawn this far from the main camera
    int shadowMapSize = 2048;
};

// What the last frame cost.
struct RenderStats {
    int drawCalls = 0;
    int shadowDrawCalls = 0;
    int instances = 0;
    int triangles = 0;
    int cameras = 0;
};

} // namespace bramble
