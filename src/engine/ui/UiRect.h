#pragma once
#include <algorithm>
#include "engine/math/Vector2.h"

namespace bramble {

// An axis-aligned rectangle: x, y is the lower-left corner.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;

    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Size() const { return {width, height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Left and bottom edges are inside, right and top edges outside, so touching rects never
    // both claim a point.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    // Whether the two share area, or come closer than the gap.
    bool Overlaps(const UiRect& o, float gap = 0) const {
        return x < o.x + o.width + gap && o.x < x + width + gap && y < o.y + o.height + gap && o.y < y + height + gap;
    }
    bool operator==(const UiRect&) const = default;
};

// Screen edges that elements pinned to them keep clear of (the notch, rounded corners, the
// gesture bar), in screen pixels.
struct UiInsets {
    float left = 0, right = 0, top = 0, bottom = 0;

    // A guess for phone-shaped screens (the long side at least 1.9 times the short one), whichever
    // way up: the camera cut-out can sit at either end of the long side, the rounded corners and
    // the gesture bar along the short sides. Nothing for desktop-shaped windows.
    static UiInsets ForPhoneShape(Vector2 screen) {
        float lo = std::min(screen.x, screen.y), hi = std::max(screen.x, screen.y);
        if (lo <= 0 || hi < 1.9f * lo) return {};
        float ends = 0.045f * hi, sides = 0.03f * lo;
        if (screen.x > screen.y) return {ends, ends, sides, sides};
        return {sides, sides, ends, ends};
    }
};

} // namespace bramble
