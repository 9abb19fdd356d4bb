#pragma once

namespace bramble {

enum class Ease { Linear, EaseInQuad, EaseOutBack };

// Curves map progress 0..1 to a blend factor; 0 maps to 0 and 1 to 1 exactly.
namespace Easing {
inline float Linear(float t) {
    return t;
}
inline float EaseInQuad(float t) {
    return t * t;
}
// Overshoots the end by about 10% before settling, so panels seem to pop in.
inline float EaseOutBack(float t) {
    constexpr float c1 = 1.70158f;
    constexpr float c3 = c1 + 1.0f;
    float u = t - 1.0f;
    return 1.0f + c3 * u * u * u + c1 * u * u;
}
inline float Evaluate(Ease ease, float t) {
    switch (ease) {
    case Ease::EaseInQuad:
        return EaseInQuad(t);
    case Ease::EaseOutBack:
        return EaseOutBack(t);
    case Ease::Linear:
        break;
    }
    return Linear(t);
}
} // namespace Easing

} // namespace bramble
