/*
 * Builds the island's static world under one root object: ground, sea, terrace, launch pads,
 * paths, plot, trees and rocks, plus a sun that stands outside that root. A pure height formula is
 * the shared source of truth: the terrain mesh samples it on a grid, and trees, rocks, path tiles
 * and clearings ask it for their y, so a change to the formula moves them together. The terrain's
 * vertices and indices serve twice, first for the drawn mesh and then for the collider. The
 * terrace, pads, plot and sea use fixed heights instead and must be checked by hand when the
 * formula changes.
 */
#include "content/IslandScene.h"
#include "world/LaunchPadScript.h"
#include "content/ContentKit.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace bramble {

namespace {
constexpr float kMeadow = 0.15f;
// Half the side of the square terrain. At 70 the formula has sunk to about -2.45, so the mesh's
// edge lies hidden under the sea at -0.6.
constexpr float kTerrainHalf = 70.0f;
constexpr int kTerrainCells = 70;

// Eases from 0 to 1 with zero slope at both ends, so blends begin and end without a crease. Input
// outside 0 to 1 is clamped, which lets callers pass raw distances.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
} // namespace

// Needs no scene, so it can be called before anything is built. Up to 46 from the centre the base
// is 0.15, from 62 outwards it is -2.45, and it crosses the sea's -0.6 at roughly 52. The bumps
// are added on top of that base.
float IslandHeight(float x, float z) {
    float r = std::sqrt(x * x + z * z);
    // The meadow slopes down across the beach to below the sea.
    float h = kMeadow - 2.6f * Smooth((r - 46.0f) / 16.0f);
    // A hill in the north, and gentle swells that keep the plot and the spawn flat.
    float hx = (x + 8) / 22.0f, hz = (z - 36) / 15.0f;
    // The bell shape peaks at x -8, z 36 with about 7.65 in all. One full half-width away, 22
    // along x or 15 along z, exp(-2) leaves about 1.0 of the 7.5.
    h += 7.5f * std::exp(-2.0f * (hx * hx + hz * hz));
    float sx = (x - 36) / 10.0f, sz = (z + 30) / 8.0f;
    h += 1.6f * std::exp(-2.0f * (sx * sx + sz * sz));
    return h;
}

namespace {

// The y passed in is ignored and replaced by the ground height. The origin sinks 0.1 so that the
// trunk's foot does not hover on a slope. Only the trunk is given a collider, slightly wider than
// the drawn wood; the crown gets none.
void AddTree(Device& d, Transform* parent, Vector3 at, float size, int kind) {
    GameObject* tree = d.CreateObject("Tree", parent);
    at.y = IslandHeight(at.x, at.z) - 0.1f;
    tree->transform().SetLocalPosition(at);
    tree->SetLayer(IslandLayers::kScenery);
    auto* trunk = tree->AddComponent<CapsuleCollider>();
    trunk->SetRadius(0.35f * size);
    trunk->SetHeight(2.6f * size);
    trunk->SetCenter({0, 1.3f * size, 0});
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    auto leaf = ContentKit::MaterialNamed(d, "Leaf");
    ContentKit::AddVisual(d, &tree->transform(), "Trunk", ContentKit::Cylinder(d, 0.25f * size, 2.4f * size, 8),
                          wood, {0, 1.2f * size, 0});
    if (kind % 2 == 0) {
        ContentKit::AddVisual(d, &tree->transform(), "Crown", ContentKit::Sphere(d, 1.3f * size, 8, 6), leaf,
                              {0, 2.9f * size, 0});
    } else {
        // Three stacked cones, each narrower than the one below. The 0.3 step does not scale with
        // size, so size must stay above about 0.43 or the top radius, 1.4 * size - 0.6, is no
        // longer positive. The smallest tree built here is 0.8, giving 1.12, 0.82 and 0.52.
        for (int i = 0; i < 3; ++i)
            ContentKit::AddVisual(d, &tree->transform(), "Crown",
                                  ContentKit::Cone(d, 1.4f * size - 0.3f * i, 1.6f * size, 8), leaf,
                                  {0, (2.0f + 1.0f * i) * size, 0});
    }
}

// Fills both arrays for the caller's collider as well as the mesh. They must arrive empty, because
// the indices count from vertex 0.
std::shared_ptr<Mesh> TerrainMesh(std::vector<Vector3>& positions, std::vector<uint32_t>& indices) {
    auto mesh = std::make_shared<Mesh>();
    // One more vertex than cells per side: 71 by 71 vertices, 2 units apart. Between them the
    // surface is flat triangles, so on curved ground it can differ slightly from the formula.
    const int n = kTerrainCells + 1;
    const float step = 2 * kTerrainHalf / kTerrainCells;
    for (int iz = 0; iz < n; ++iz) {
        for (int ix = 0; ix < n; ++ix) {
            float x = -kTerrainHalf + step * float(ix), z = -kTerrainHalf + step * float(iz);
            float h = IslandHeight(x, z);
            positions.push_back({x, h, z});
            mesh->uvs.push_back({x / 6.0f, z / 6.0f});
            // Grass inland, sand along the beach, wet sand under the water line.
            float sand = Smooth((0.05f - h) / 0.5f);
            Color grass = h > 2.0f ? Color{0.42f, 0.66f, 0.3f, 1} : Color{0.38f, 0.68f, 0.26f, 1};
            Color beach{0.93f, 0.85f, 0.6f, 1};
            // From -0.45 down the blend is already full sand, so this darker tone shows unmixed.
            // The limit matches the sea's height and should move with it.
            if (h < -0.6f) beach = {0.75f, 0.68f, 0.48f, 1};
            mesh->colors.push_back({grass.r + (beach.r - grass.r) * sand,
                                    grass.g + (beach.g - grass.g) * sand,
                                    grass.b + (beach.b - grass.b) * sand, 1});
        }
    }
    for (int iz = 0; iz < kTerrainCells; ++iz) {
        for (int ix = 0; ix < kTerrainCells; ++ix) {
            // Corners of one cell: a, b one step along x, c one step along z, e diagonal. Rows are
            // n vertices long, not kTerrainCells, so c is a + 71.
            uint32_t a = uint32_t(iz * n + ix), b = a + 1, c = a + uint32_t(n), e = c + 1;
            // Wound so that the faces point up.
            indices.insert(indices.end(), {a, c, b, b, c, e});
        }
    }
    // Copies, so the caller may move its arrays into the collider without emptying the mesh.
    // Normals are computed from these two, so they must be set first.
    mesh->positions = positions;
    mesh->indices = indices;
    mesh->RecalculateNormals();
    mesh->MarkChanged();
    return mesh;
}

// Drawn box and collider share one size. The object is returned so that the caller can still turn
// it, as the ramp needs.
GameObject* Block(Device& d, Transform* parent, const char* name, Vector3 center, Vector3 size,
                  std::shared_ptr<Material> material, int layer) {
    GameObject* g =
        ContentKit::AddVisual(d, parent, name, ContentKit::Box(d, size), std::move(material), center);
    g->AddComponent<BoxCollider>()->SetSize(size);
    g->SetLayer(layer);
    return g;
}

// The tag doubles as the object's name and sits on the pad with the solid top, not on the lift.
// The given y is used as it is, without asking for the ground height.
void AddLaunchPad(Device& d, Transform* parent, const char* tag, Vector3 at, float radius, Color glow) {
    GameObject* pad = d.CreateObject(tag, parent);
    pad->transform().SetLocalPosition(at);
    pad->SetTag(tag);
    ContentKit::AddVisual(d, &pad->transform(), "Rim", ContentKit::Cylinder(d, radius + 0.3f, 0.3f, 24),
                          ContentKit::MaterialNamed(d, "Stone"), {0, 0.1f, 0});
    ContentKit::AddVisual(d, &pad->transform(), "Glow", ContentKit::Cylinder(d, radius, 0.34f, 24),
                          ContentKit::Paint(d, "White", glow), {0, 0.12f, 0});
    // Thin and solid: the walker stands on it, and every step on it is a contact.
    auto* top = pad->AddComponent<BoxCollider>();
    // The top face is at 0.14 + 0.15 = 0.29, level with the glowing disc and 0.04 above the rim.
    top->SetSize({radius * 2, 0.3f, radius * 2});
    top->SetCenter({0, 0.14f, 0});
    // Stepping in gives a lift on top of the throw the tagged top gives.
    GameObject* lift = d.CreateObject("Lift", &pad->transform());
    auto* volume = lift->AddComponent<BoxCollider>();
    // Spans 0.3 to 1.3, starting just above the solid top, so a walker standing on the pad is
    // inside it.
    volume->SetSize({radius * 2, 1.0f, radius * 2});
    volume->SetCenter({0, 0.8f, 0});
    volume->SetIsTrigger(true);
    lift->AddComponent<LaunchPadScript>();
}

// Lays level tiles along a straight line, each at the ground height under its own centre. A length
// of 10 gives 3 pieces centred at 1/6, 1/2 and 5/6 of the way, each 3.33 + 0.2 long so that
// neighbours overlap. The two ends must differ in x or z, since the tiles take their direction
// from that.
void AddPath(Device& d, Transform* parent, Vector3 from, Vector3 to, std::shared_ptr<Material> material) {
    Vector3 along = to - from;
    along.y = 0;
    float length = along.Magnitude();
    const int pieces = std::max(1, int(length / 3.0f));
    for (int i = 0; i < pieces; ++i) {
        float t = (float(i) + 0.5f) / float(pieces);
        Vector3 p = from + along * t;
        p.y = IslandHeight(p.x, p.z) + 0.02f;
        GameObject* tile = ContentKit::AddVisual(
            d, parent, "Path", ContentKit::Box(d, {1.8f, 0.04f, length / float(pieces) + 0.2f}), material, p);
        tile->transform().SetRotation(Quaternion::LookRotation(along));
    }
}

} // namespace

void BuildIsland(Device& d) {
    // Layer names are set only if the device has a physics module; the scene is built either way.
    if (auto* physics = d.GetModule<PhysicsWorld>()) {
        physics->GetLayers().SetLayerName(IslandLayers::kPlayer, "Player");
        physics->GetLayers().SetLayerName(IslandLayers::kScenery, "Scenery");
    }
    GameObject* island = d.CreateObject("Island");
    Transform* root = &island->transform();

    // The ground: one terrain surface from the hill down under the sea.
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;
    GameObject* ground = ContentKit::AddVisual(d, root, "Ground", TerrainMesh(positions, indices),
                                               ContentKit::Paint(d, "Sand", {1, 1, 1, 1}), {0, 0, 0});
    // Moving empties both arrays, so this has to come after the mesh has been made from them.
    ground->AddComponent<MeshCollider>()->SetMesh(std::move(positions), std::move(indices));
    ground->SetLayer(IslandLayers::kGround);

    // The sea: a solid surface just under the water line, so a walker that wades in touches it.
    GameObject* sea = ContentKit::AddVisual(d, root, "Sea", MeshBuilder::Plane(600, 600, 64),
                                            ContentKit::MaterialNamed(d, "Water"), {0, -0.6f, 0});
    sea->SetTag("Water");
    sea->SetLayer(IslandLayers::kWater);
    auto* surface = sea->AddComponent<BoxCollider>();
    surface->SetSize({600, 1, 600});
    surface->SetCenter({0, -0.5f, 0});

    // The stone terrace with its ramp: a ledge to fall from and a view over the meadow.
    auto stone = ContentKit::MaterialNamed(d, "Stone");
    const Vector3 tc = IslandPlaces::kTerraceCenter;
    const float th = IslandPlaces::kTerraceHeight, half = IslandPlaces::kTerraceHalf;
    Block(d, root, "Terrace", {tc.x, th * 0.5f, tc.z}, {half * 2, th, half * 2},
          ContentKit::Paint(d, "Stone", {0.62f, 0.58f, 0.52f, 1}), IslandLayers::kGround);
    GameObject* ramp =
        Block(d, root, "TerraceRamp", {tc.x, th * 0.5f - 0.2f, tc.z - half - 4.6f}, {3.2f, 0.4f, 10.0f},
              ContentKit::Paint(d, "Wood", {0.75f, 0.55f, 0.35f, 1}), IslandLayers::kGround);
    // The slope climbs the terrace's height over a run of 9.2, with the raised end against the
    // terrace. The ramp's centre lies half that run, 4.6, from the edge, and the path below ends
    // 0.3 beyond its foot.
    ramp->transform().SetRotation(Quaternion::Euler(-std::atan2(th, 9.2f) * Mathf::Rad2Deg, 0, 0));

    AddLaunchPad(d, root, "LaunchPad", IslandPlaces::kLaunchPad, 1.4f, {0.3f, 0.9f, 1.0f, 1});
    AddLaunchPad(d, root, "MegaLaunchPad", IslandPlaces::kMegaLaunchPad, 1.8f, {1.0f, 0.45f, 0.2f, 1});

    // Paths from the spawn to the clearings later features use.
    auto gravel = ContentKit::Paint(d, "Sand", {0.82f, 0.74f, 0.58f, 1});
    const Vector3 spawn = IslandPlaces::kSpawn;
    for (Vector3 place :
         {IslandPlaces::kSellPoint, IslandPlaces::kStore, IslandPlaces::kWildPlants, Vector3{6, 0, 0},
          IslandPlaces::kLaunchPad, IslandPlaces::kTerraceCenter + Vector3{0, 0, -half - 9.5f}})
        AddPath(d, root, spawn, place, gravel);
    for (Vector3 place : {IslandPlaces::kSellPoint, IslandPlaces::kStore, IslandPlaces::kWildPlants}) {
        // The disc's top ends about 0.055 above the ground, over the path tiles' 0.04, so it
        // covers their ends instead of flickering with them.
        place.y = IslandHeight(place.x, place.z) + 0.03f;
        ContentKit::AddVisual(d, root, "Clearing", ContentKit::Cylinder(d, 4.0f, 0.05f, 24), gravel, place);
    }
    // The player's plot: a dark soil square framed in wood, east of the spawn point.
    GameObject* plot = d.CreateObject("PlotGround", root);
    plot->transform().SetLocalPosition({18, 0, 0});
    ContentKit::AddVisual(d, &plot->transform(), "Soil", ContentKit::Box(d, {24, 0.3f, 24}),
                          ContentKit::Paint(d, "Stone", {0.42f, 0.3f, 0.2f, 1}), {0, 0.05f, 0});
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    for (int side = 0; side < 4; ++side) {
        bool alongX = side < 2;
        // Rails are 0.4 thick, so at 12.2 their inner face meets the soil's edge at 12. The length
        // of 24.8 reaches the outer faces and closes the corners. Sides 0 and 1 run along x, 2 and
        // 3 along z.
        float offset = side % 2 ? 12.2f : -12.2f;
        Vector3 pos = alongX ? Vector3{0, 0.35f, offset} : Vector3{offset, 0.35f, 0};
        Vector3 size = alongX ? Vector3{24.8f, 0.4f, 0.4f} : Vector3{0.4f, 0.4f, 24.8f};
        ContentKit::AddVisual(d, &plot->transform(), "Fence", ContentKit::Box(d, size), wood, pos);
    }

    const Vector3 trees[] = {{-20, 0, -14}, {-26, 0, 4},   {-14, 0, 22}, {6, 0, 30},   {28, 0, 26},
                             {36, 0, -24},  {-34, 0, -26}, {2, 0, -34},  {-40, 0, 12}, {40, 0, 6}};
    // Sizes cycle through 0.8, 0.95, 1.1 and 1.25. The index also picks the crown, so even entries
    // are round and odd ones are cones; inserting a tree changes the look of those after it.
    for (size_t i = 0; i < std::size(trees); ++i)
        AddTree(d, root, trees[i], 0.8f + 0.15f * float(i % 4), int(i));

    const Vector3 rocks[] = {{-8, 0, -20}, {24, 0, -30}, {-44, 0, -6}, {12, 0, 40}};
    for (size_t i = 0; i < std::size(rocks); ++i) {
        float radius = 1.6f + 0.4f * float(i);
        Vector3 at = rocks[i];
        // The centre sits at ground level, leaving the lower half buried.
        at.y = IslandHeight(at.x, at.z);
        GameObject* rock = ContentKit::AddVisual(d, root, "Rock", ContentKit::Sphere(d, radius, 6, 4), stone,
                                                 at, {1.3f, 0.7f, 1.0f});
        rock->SetLayer(IslandLayers::kScenery);
        rock->AddComponent<BoxCollider>()->SetSize(Vector3{radius * 1.6f, radius * 1.2f, radius * 1.6f});
    }

    GameObject* sun = d.CreateObject("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
}

} // namespace bramble
