#pragma once
#include <cstdint>

namespace bramble {

// The clock of one device, sampled once per frame. Game time stands still at time scale 0.
struct Time {
    float deltaTime = 0;         // game time of this frame
    float unscaledDeltaTime = 0; // real time of this frame
    float timeScale = 1;
    double time = 0;              // game time since start
    double unscaledTime = 0;      // real time since start, frame-sampled
    float fixedDeltaTime = 0.02f; // physics tick
    double fixedTime = 0;
    float maximumDeltaTime = 1.0f / 3.0f;
    int64_t frameCount = 0;
    int targetFrameRate = -1;
    bool inPhysicsTick = false;
};

} // namespace bramble
