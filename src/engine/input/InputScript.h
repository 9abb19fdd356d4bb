#pragma once
#include "engine/input/InputFrame.h"
#include "engine/math/Vector2.h"
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

// Timed input as plain text, one change per line, so a session can be replayed headless:
//
//   # frame command arguments        (frames count from 0, never go back)
//   0   touch 1 300 200               finger 1 held at (300, 200) px from this frame on
//   12  touch 1 340 200               ...and moved
//   30  up 1                          lifted (or: cancel 1)
//   40  mouse 800 400                 mouse pointer position
//   41  press left                    left/right/middle button down (release left: up)
//   45  wheel 0 -2                    wheel steps, this frame only
//   50  keydown W                     a key by name, or by number as #119 (keyup W)
//   60  stick 0.7 0.7                 an analog stick from this frame on (stick off: released)
//   90  end                           the script lasts up to this frame
//
// A script holds whole frames: what is held carries on until a later line changes it. '#' starts
// a comment, except right before a digit, where it is a key number.
struct InputScript {
    static constexpr size_t kMaxFileBytes = 16u << 20;
    static constexpr int64_t kMaxFrames = 60 * 60 * 60; // an hour at 60 frames per second

    std::vector<InputFrame> frames;
    // The stick of each frame; unset while the script leaves it alone.
    std::vector<std::optional<Vector2>> sticks;

    // Refused (nullopt) with an error naming the line: unknown commands, bad numbers, frames that
    // go back or past kMaxFrames.
    static std::optional<InputScript> Parse(std::string_view text, std::string& error);
    // Also refuses files that cannot be read or are larger than kMaxFileBytes.
    static std::optional<InputScript> Load(const std::filesystem::path& path, std::string& error);
};

} // namespace bramble
