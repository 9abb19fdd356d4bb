#pragma once
#include "building/Tile.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Template.h"
#include "engine/math/Vector2.h"
#include "engine/render/Material.h"
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace bramble {

struct Ray;

// A placement tool for a square grid of cells, driven by mouse and keys: walls on the edges of
// cells, roof tiles and machines on cells, a see-through preview and a highlight under the
// pointer, and deleting what it placed. Keys 1 to 4 pick wall, roof, machine or delete; R turns
// the wall's edge or the machine.
class TileGridManager : public Component {
public:
    enum PlacementType { kWall = 1, kRoof = 2, kMachine = 3, kDelete = 4 };

    TemplateRef TilePrefab;
    TemplateRef RoofTilePrefab;
    TemplateRef WallTilePrefab;
    std::vector<TemplateRef> MachinePrefabs;
    int GridWidth = 10;
    int GridHeight = 10;
    float TileSize = 1;
    Vector3 GridOrigin{0, 0, 0};
    std::shared_ptr<Material> HighlightMaterial;
    std::shared_ptr<Material> InvalidHighlightMaterial;
    std::vector<std::vector<Tile>> grid;
    Ref<GameObject> previewObject;
    WallDirection currentWallDirection = WallDirection::North;
    int currentPlacementType = kWall;
    std::array<int, 2> lastHoveredTile{0, 0};
    Ref<GameObject> highlightTile;
    BRAMBLE_FIELDS(TileGridManager, TilePrefab, RoofTilePrefab, WallTilePrefab, MachinePrefabs, GridWidth,
                   GridHeight, TileSize, GridOrigin, previewObject, currentWallDirection, currentPlacementType,
                   lastHoveredTile, highlightTile)

    void OnFirstFrame() override;
    void OnFrame() override;

    // The cell a point lies over, the nearest whole index on each axis (halves go to the even one);
    // none outside the grid.
    std::optional<std::array<int, 2>> CellAt(Vector3 point) const;
    Vector3 CellCentre(std::array<int, 2> cell) const;
    // Whether the current type may be placed on the cell.
    bool PlacementAllowed(std::array<int, 2> cell) const;
    bool HighlightShowsAllowed() const { return highlightAllowed_; }

    void UpdatePreview();
    void Place();
    void Rotate();
    void SetPlacementType(int type);
    void Delete();

private:
    struct Placed {
        Ref<GameObject> object;
        int type;
        std::array<int, 2> cell;
        WallDirection edge;
    };
    bool PointerRay(Ray& ray) const;
    bool PointerHit(Vector3& point, GameObject*& object) const;
    bool PointerOverScreen() const;
    const TemplateRef* TemplateFor(int type) const;
    void HidePreview();
    void ForgetPlaced(const Placed& p);
    Tile* TileAt(std::array<int, 2> cell);
    const Tile* TileAt(std::array<int, 2> cell) const;

    std::vector<Placed> placed_;
    bool highlightAllowed_ = false;
};

} // namespace bramble
