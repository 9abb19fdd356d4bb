/*
 * Runs a grid building tool in which the pointer picks a cell and a click places or deletes a
 * wall, roof or machine. Each frame UpdatePreview turns the pointer ray into a cell, moves the
 * see-through preview and the highlight there, and stores the cell in lastHoveredTile. Place then
 * builds the real piece from the preview's position and rotation. The grid records what occupies a
 * cell, while placed_ records which objects the tool made, and Place and Delete have to keep the
 * two in step.
 */
#include "building/TileGridManager.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputModule.h"
#include "engine/math/Ray.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiModule.h"
#include <cmath>

namespace bramble {

namespace {

// The highlight lies a hair above the floor tile it marks, so the two never fight for pixels.
constexpr float kHighlightLift = 0.01f;

// Without a material the object keeps its own look. A renderer with no slots gets one, and
// otherwise the number of slots stays the same.
void SetMaterialEverywhere(GameObject& object, const std::shared_ptr<Material>& material) {
    if (!material) return;
    for (MeshRenderer* r : object.GetComponentsInChildren<MeshRenderer>(true))
        r->materials.assign(std::max<size_t>(r->materials.size(), 1), material);
}

// The preview and the highlight are pictures only: pointer rays and bodies pass through them.
void StripColliders(GameObject& object) {
    for (Collider* c : object.GetComponentsInChildren<Collider>(true)) {
        c->SetEnabled(false);
        object.device().Destroy(c);
    }
}

void MakeSeeThrough(GameObject& object) {
    for (MeshRenderer* r : object.GetComponentsInChildren<MeshRenderer>(true)) {
        // A renderer without a material draws the default look; its see-through copy is made here.
        if (r->materials.empty()) r->materials.push_back(nullptr);
        for (auto& m : r->materials) {
            // Materials are shared pointers, so fading the original would also fade other objects
            // that use it; each slot gets its own copy.
            auto copy = m ? m->Clone() : std::make_shared<Material>();
            copy->color.a = 0.5f;
            copy->SetTransparent(true); // blended by source alpha, no depth writes, queue 3000
            m = copy;
        }
    }
}

} // namespace

void TileGridManager::OnFirstFrame() {
    Device& d = device();
    // The first index runs along x and the second along z. Negative sizes are treated as 0, which
    // leaves an empty grid. The cells are filled in even without a floor template.
    grid.assign(size_t(std::max(GridWidth, 0)), {});
    for (int i = 0; i < GridWidth; ++i) {
        grid[size_t(i)].resize(size_t(std::max(GridHeight, 0)));
        for (int j = 0; j < GridHeight; ++j) {
            grid[size_t(i)][size_t(j)].GridPosition = {i, j};
            if (TilePrefab) d.Instantiate(TilePrefab, CellCentre({i, j}), Quaternion::Identity(), &transform());
        }
    }
    if (!TilePrefab) {
        d.GetLog().Warning("tile grid: no floor tile template, so no highlight");
        return;
    }
    GameObject* highlight = d.Instantiate(TilePrefab, &transform());
    if (!highlight) return;
    highlight->SetName("Highlight");
    StripColliders(*highlight);
    SetMaterialEverywhere(*highlight, HighlightMaterial);
    // Stays hidden until UpdatePreview finds a cell under the pointer.
    highlight->SetActive(false);
    highlightTile = highlight;
}

void TileGridManager::OnFrame() {
    auto* input = device().GetModule<InputModule>();
    // Runs before the click is handled, so Place works with the cell under the pointer in this
    // frame. Rotate comes after Place, so a wall is recorded on the same edge its preview showed.
    UpdatePreview();
    if (!input) return;
    bool click = input->GetMouseButtonDown(0) && !PointerOverScreen();
    if (click && currentPlacementType != kDelete) Place();
    if (input->GetKeyDown(KeyCode::R)) Rotate();
    const KeyCode digits[] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3, KeyCode::Alpha4};
    for (int i = 0; i < 4; ++i)
        if (input->GetKeyDown(digits[i])) SetPlacementType(i + 1);
    // Tested after the digit keys, so a change of type in this frame already decides whether the
    // click deletes.
    if (currentPlacementType == kDelete && click) Delete();
}

// GridOrigin is the centre of cell {0, 0}, not its corner. With the origin at 0 and TileSize 2,
// cell {3, 1} lies at x 6, z 2.
Vector3 TileGridManager::CellCentre(std::array<int, 2> cell) const {
    return GridOrigin + Vector3{float(cell[0]) * TileSize, 0, float(cell[1]) * TileSize};
}

std::optional<std::array<int, 2>> TileGridManager::CellAt(Vector3 point) const {
    if (!(TileSize > 0)) return std::nullopt;
    // nearbyint rounds halves to the even neighbour.
    double x = std::nearbyint(double(point.x - GridOrigin.x) / double(TileSize));
    double z = std::nearbyint(double(point.z - GridOrigin.z) / double(TileSize));
    // Written as a negated range test so that NaN is refused as well, and done before the casts,
    // because converting an out-of-range double to int is undefined.
    if (!(x >= 0 && x < GridWidth && z >= 0 && z < GridHeight)) return std::nullopt;
    return std::array<int, 2>{int(x), int(z)};
}

Tile* TileGridManager::TileAt(std::array<int, 2> cell) {
    // Checks the grid as it was actually built rather than GridWidth and GridHeight, so it also
    // holds before OnFirstFrame has filled it.
    if (cell[0] < 0 || cell[1] < 0 || size_t(cell[0]) >= grid.size() || size_t(cell[1]) >= grid[size_t(cell[0])].size())
        return nullptr;
    return &grid[size_t(cell[0])][size_t(cell[1])];
}

const Tile* TileGridManager::TileAt(std::array<int, 2> cell) const {
    // The cast is sound because the other overload changes nothing, and the result is const again.
    return const_cast<TileGridManager*>(this)->TileAt(cell);
}

// Each kind is checked on its own, so one cell can hold a roof, a machine and a wall on each edge
// together. Delete mode falls to the default, so the highlight then shows
// InvalidHighlightMaterial.
bool TileGridManager::PlacementAllowed(std::array<int, 2> cell) const {
    const Tile* tile = TileAt(cell);
    if (!tile) return false;
    switch (currentPlacementType) {
    case kWall: return !tile->HasWall(currentWallDirection);
    case kRoof: return !tile->HasRoofTile;
    case kMachine: return !tile->Machine.Get();
    default: return false;
    }
}

const TemplateRef* TileGridManager::TemplateFor(int type) const {
    switch (type) {
    case kWall: return WallTilePrefab ? &WallTilePrefab : nullptr;
    case kRoof: return RoofTilePrefab ? &RoofTilePrefab : nullptr;
    // Only the first machine template is used.
    case kMachine: return !MachinePrefabs.empty() && MachinePrefabs.front() ? &MachinePrefabs.front() : nullptr;
    default: return nullptr;
    }
}

bool TileGridManager::PointerRay(Ray& ray) const {
    auto* input = device().GetModule<InputModule>();
    Camera* camera = Camera::Main(device());
    if (!input || !camera) return false;
    ray = camera->ScreenPointToRay(input->MousePosition());
    return true;
}

// The outputs are written only on a hit. Preview and highlight have lost their colliders, so the
// ray reaches what lies behind them.
bool TileGridManager::PointerHit(Vector3& point, GameObject*& object) const {
    Ray ray;
    if (!PointerRay(ray)) return false;
    RaycastHit hit;
    if (!Physics::Raycast(device(), ray.origin, ray.direction, hit, std::numeric_limits<float>::infinity(),
                          LayerMask::Everything()) ||
        !hit.collider)
        return false;
    point = hit.point;
    object = &hit.collider->gameObject();
    return true;
}

bool TileGridManager::PointerOverScreen() const {
    auto* ui = device().GetModule<UiModule>();
    return ui && ui->IsPointerOverUI();
}

// lastHoveredTile keeps its old value, which does no harm because Place needs a preview before it
// reads the cell.
void TileGridManager::HidePreview() {
    if (GameObject* p = previewObject.Get()) device().Destroy(p);
    previewObject = nullptr;
    if (GameObject* h = highlightTile.Get()) h->SetActive(false);
}

void TileGridManager::UpdatePreview() {
    Vector3 point;
    GameObject* hitObject = nullptr;
    if (!PointerHit(point, hitObject)) return HidePreview();
    std::optional<std::array<int, 2>> cell = CellAt(point);
    if (!cell) return HidePreview();
    bool allowed = PlacementAllowed(*cell);

    // The preview is built when first needed and then reused. It is gone after a placement, a
    // change of type or a frame without a cell, so the next hover makes a new one.
    if (!previewObject.Get() && currentPlacementType != kDelete) {
        if (const TemplateRef* t = TemplateFor(currentPlacementType)) {
            if (GameObject* preview = device().Instantiate(*t, &transform())) {
                preview->SetName("Preview");
                StripColliders(*preview);
                MakeSeeThrough(*preview);
                previewObject = preview;
            }
        }
    }
    Vector3 position = CellCentre(*cell);
    if (GameObject* preview = previewObject.Get()) {
        if (currentPlacementType == kWall) {
            // Moves the wall from the centre to its edge, with TileSize 2 by 1 times the outward
            // direction. The highlight below uses the same position and so marks the edge too.
            position += WallDirections::Outward(currentWallDirection) * (TileSize * 0.5f);
            preview->transform().SetRotation(Quaternion::Euler(0, WallDirections::Yaw(currentWallDirection), 0));
        } else if (currentPlacementType == kRoof) {
            preview->transform().SetRotation(Quaternion::Identity());
        } // a machine keeps the turn R gave it
        preview->transform().SetPosition(position);
    }
    if (GameObject* highlight = highlightTile.Get()) {
        highlight->transform().SetPosition(position + Vector3{0, kHighlightLift * TileSize, 0});
        SetMaterialEverywhere(*highlight, allowed ? HighlightMaterial : InvalidHighlightMaterial);
        highlight->SetActive(true);
    }
    highlightAllowed_ = allowed;
    lastHoveredTile = *cell;
}

void TileGridManager::Place() {
    GameObject* preview = previewObject.Get();
    if (!preview || !TileAt(lastHoveredTile) || !PlacementAllowed(lastHoveredTile)) return;
    const TemplateRef* t = TemplateFor(currentPlacementType);
    if (!t) return;
    // Read before the preview is destroyed. The piece is built from the template, not from the
    // preview, so it has its colliders and normal materials.
    Vector3 position = preview->transform().Position();
    Quaternion rotation = preview->transform().Rotation();
    device().Destroy(preview);
    previewObject = nullptr;
    GameObject* placed = device().Instantiate(*t, position, rotation, &transform());
    if (!placed) return;
    Tile& tile = *TileAt(lastHoveredTile);
    // Walls and machines count as present through their component, so a template needs a WallTile
    // or Machine for the cell to become occupied.
    switch (currentPlacementType) {
    case kMachine: tile.Machine = placed->GetComponent<Machine>(); break;
    case kRoof: tile.HasRoofTile = true; break;
    case kWall: tile.PlaceWallTile(currentWallDirection, placed->GetComponent<WallTile>()); break;
    default: break;
    }
    // Cell and edge are stored with the object because the hovered cell and the wall direction
    // will have changed by the time it is deleted.
    placed_.push_back({placed, currentPlacementType, lastHoveredTile, currentWallDirection});
}

// A machine's turn lives only in its preview, 90 degrees about the up axis per press, and is lost
// with it. A wall's direction is a field, so it carries over to the next wall and shows at the
// next UpdatePreview.
void TileGridManager::Rotate() {
    if (currentPlacementType == kMachine) {
        if (GameObject* preview = previewObject.Get())
            preview->transform().SetRotation(Quaternion::AngleAxis(90, Vector3::Up()) * preview->transform().Rotation());
    } else if (currentPlacementType == kWall) {
        currentWallDirection = WallDirections::Next(currentWallDirection);
    }
}

// Other numbers are ignored. The old preview is dropped because it was built from the previous
// type's template; choosing the same type again drops it too.
void TileGridManager::SetPlacementType(int type) {
    if (type < kWall || type > kDelete) return;
    currentPlacementType = type;
    if (GameObject* p = previewObject.Get()) device().Destroy(p);
    previewObject = nullptr;
}

void TileGridManager::Delete() {
    Vector3 point;
    GameObject* hitObject = nullptr;
    if (!PointerHit(point, hitObject)) return;
    // Only what the tool placed goes: the floor and the rest of the scene stay.
    for (size_t i = 0; i < placed_.size(); ++i) {
        GameObject* root = placed_[i].object.Get();
        if (!root) continue;
        // The collider hit may sit on a child of the piece, so the search climbs from it towards
        // the root until it meets a recorded object.
        for (Transform* t = &hitObject->transform(); t; t = t->Parent()) {
            if (&t->gameObject() != root) continue;
            // Has to come before the erase, since it reads the entry through a reference that the
            // erase invalidates. Returning straight afterwards also means the shifted indices are
            // never used.
            ForgetPlaced(placed_[i]);
            device().Destroy(root);
            placed_.erase(placed_.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

void TileGridManager::ForgetPlaced(const Placed& p) {
    // The cell is free again, so the same piece can go back where it was.
    Tile* tile = TileAt(p.cell);
    if (!tile) return;
    switch (p.type) {
    case kMachine: tile->Machine = nullptr; break;
    case kRoof: tile->HasRoofTile = false; break;
    // Uses the recorded edge, as R may have changed currentWallDirection since; walls on the
    // cell's other edges stay.
    case kWall: tile->WallTiles.erase(p.edge); break;
    default: break;
    }
}

} // namespace bramble
