#pragma once
#include "engine/math/Color.h"

namespace bramble {

// The colours of the player's in-game menus, so the pause menu, its popups and the settings page
// match.
namespace ScreenPalette {
// Opaque: the game screen's own texts must not show through a menu laid over them.
inline constexpr Color kPanel{0.10f, 0.13f, 0.18f, 1};
inline constexpr Color kGreen{0.30f, 0.72f, 0.34f, 1};
inline constexpr Color kBlue{0.22f, 0.47f, 0.86f, 1};
inline constexpr Color kRed{0.86f, 0.30f, 0.28f, 1};
inline constexpr Color kGold{0.95f, 0.78f, 0.25f, 1};
inline constexpr Color kHint{0.75f, 0.8f, 0.86f, 1};
} // namespace ScreenPalette

} // namespace bramble
