#pragma once
#include "engine/ui/UiSprite.h"

namespace bramble {

// The rounded panel every screen draws its boxes and buttons with: white, tinted by the image
// colour, a darker rim along its edge and a soft drop shadow below, nine-sliced so the corners
// stay round and sharp at any size. One texture for the whole thread.
namespace PanelSprite {
constexpr int kSize = 64;
constexpr int kRadius = 22;
constexpr int kRim = 4;
constexpr int kShadowDrop = 4;
UiSprite Rounded();
// A small triangle pointing down, for the tip under a panel that points at what it names.
UiSprite Pointer();
// The texture's pixels, made on the spot (for tests and tools).
std::shared_ptr<UiTexture> MakeTexture();
} // namespace PanelSprite

} // namespace bramble
