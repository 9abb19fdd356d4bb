#pragma once
#include "building/Machine.h"
#include "building/WallDirection.h"
#include "building/WallTile.h"
#include <array>
#include <map>

namespace bramble {

// What stands on one cell of the tile grid tool.
struct Tile {
    std::array<int, 2> GridPosition{0, 0};
    bool HasRoofTile = false;
    std::map<WallDirection, Ref<WallTile>> WallTiles;
    Ref<bramble::Machine> Machine;

    // Stores the wall and says true when that edge was free; false, changing nothing, when a wall
    // already stands there.
    bool PlaceWallTile(WallDirection direction, WallTile* wallTile);
    bool HasWall(WallDirection direction) const;
};

} // namespace bramble
