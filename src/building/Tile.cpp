#include "building/Tile.h"

namespace bramble {

bool Tile::HasWall(WallDirection direction) const {
    auto it = WallTiles.find(direction);
    // A wall removed some other way leaves its edge free.
    return it != WallTiles.end() && it->second.Get();
}

bool Tile::PlaceWallTile(WallDirection direction, WallTile* wallTile) {
    if (HasWall(direction)) return false;
    WallTiles[direction] = wallTile;
    return true;
}

} // namespace bramble
