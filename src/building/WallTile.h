#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace bramble {

// Marks the tile grid tool's wall models.
class WallTile : public Component {};

} // namespace bramble
