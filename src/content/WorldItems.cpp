#include "content/WorldItems.h"
#include "content/ContentKit.h"
#include "content/ItemTemplates.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include <cmath>
#include <string_view>
#include "farming/ItemsHandler.h"
#include "farming/OldCrateHandler.h"
#include "farming/PlantScript.h"
#include "prompts/PromptContent.h"

namespace bramble {

namespace {

struct WildPlantSpot {
    const char* name;
    int fruit;
    int growthSeconds;
    Vector3 position;
};

// West of the spawn and along the beach path, clear of the plot in the east.
constexpr WildPlantSpot kWildPlants[] = {
    {"SunappleBush", 0, 60, {-6, 0, 4}},      {"BlueberryBush", 1, 70, {-9, 0, -3}},
    {"FizzlimeBush", 4, 80, {-14, 0, 8}},     {"CloudpearTree", 5, 120, {-4, 0, 14}},
    {"RubyberryBush", 16, 90, {-18, 0, -10}}, {"VelvetCherryBush", 20, 100, {-22, 0, 4}},
    {"MoonbananaTree", 3, 150, {-10, 0, 22}},
};

struct CrateSpot {
    const char* name;
    int seed;
    int crateID;
    Vector3 position;
};

constexpr CrateSpot kCrates[] = {
    {"OldCrateBeach", 7, 1, {-30, 0, -18}},
    {"OldCrateHill", 12, 2, {-8, 0, 30}},
    {"OldCrateDock", 0, OldCrateHandler::kNeverRemembered, {6, 0, -14}},
};

// Fruit-coloured spots spread over the front and top of a leafy ball, so a plant that carries
// fruit reads as one from afar, before any fruit is ripe.
void AddFruitSpots(Device& d, Transform* root, Vector3 center, Vector3 radii, int count, float size,
                   const std::shared_ptr<Material>& fruit) {
    auto mesh = ContentKit::Sphere(d, size, 6, 4);
    for (int i = 0; i < count; ++i) {
        // A golden-angle spiral over the upper three quarters of the ball.
        float t = (float(i) + 0.5f) / float(count);
        float elevation = -0.35f + 1.2f * t;
        float around = float(i) * 2.39996f - Mathf::Pi * 0.5f;
        Vector3 dir{std::cos(elevation) * std::cos(around), std::sin(elevation),
                    std::cos(elevation) * std::sin(around)};
        Vector3 at = center + Vector3{dir.x * radii.x, dir.y * radii.y, dir.z * radii.z} * 0.97f;
        GameObject* spot = ContentKit::AddVisual(d, root, "FruitDot", mesh, fruit, at);
        spot->GetComponent<MeshRenderer>()->castShadows = false;
    }
}

// How a wild plant is drawn: where its fruit hangs and the box that blocks walkers.
struct PlantShape {
    Vector3 fruitSpot;
    Vector3 colliderCenter, colliderSize;
};

// A bush: a low, round clump of leaves on a short stem, wider than tall.
PlantShape BuildBush(Device& d, Transform* root, const std::shared_ptr<Material>& wood,
                     const std::shared_ptr<Material>& leaf, const std::shared_ptr<Material>& fruit) {
    const char* piece = "fruitBush";
    float r = ContentKit::Number(d, piece, "radius", 0.75f);
    float h = ContentKit::Number(d, piece, "height", 1.25f);
    Vector3 radii{r, (h - 0.1f) * 0.5f, r};
    Vector3 center{0, 0.1f + radii.y, 0};
    ContentKit::AddVisual(d, root, "Stem", ContentKit::Cylinder(d, 0.1f, 0.3f, 6), wood, {0, 0.15f, 0});
    auto ball = ContentKit::Sphere(d, 1.0f, 9, 6);
    ContentKit::AddVisual(d, root, "Leaves", ball, leaf, center, radii);
    ContentKit::AddVisual(d, root, "LeavesSide", ball, leaf, {r * 0.62f, radii.y * 0.8f, r * 0.25f},
                          radii * 0.62f);
    ContentKit::AddVisual(d, root, "LeavesSide", ball, leaf, {-r * 0.55f, radii.y * 0.75f, -r * 0.3f},
                          radii * 0.58f);
    AddFruitSpots(d, root, center, radii, int(ContentKit::Number(d, piece, "fruitSpots", 7)),
                  ContentKit::Number(d, piece, "fruitSize", 0.13f), fruit);
    return {{0.25f, center.y + radii.y * 0.2f, -(r + 0.1f)},
            {0, h * 0.4f, 0},
            {r * 1.4f, h * 0.8f, r * 1.4f}};
}

// A fruit tree: a trunk with one round crown, lower and rounder than the island's trees, with
// fruit spots on its crown.
PlantShape BuildFruitTree(Device& d, Transform* root, const std::shared_ptr<Material>& wood,
                          const std::shared_ptr<Material>& leaf, const std::shared_ptr<Material>& fruit) {
    const char* piece = "fruitTree";
    float trunk = ContentKit::Number(d, piece, "trunkHeight", 1.8f);
    float r = ContentKit::Number(d, piece, "crownRadius", 1.1f);
    ContentKit::AddVisual(d, root, "Stem", ContentKit::Cylinder(d, 0.14f, trunk, 8), wood, {0, trunk * 0.5f, 0});
    Vector3 center{0, trunk + r * 0.6f, 0};
    Vector3 radii{r, r * 0.85f, r};
    ContentKit::AddVisual(d, root, "Leaves", ContentKit::Sphere(d, 1.0f, 9, 6), leaf, center, radii);
    AddFruitSpots(d, root, center, radii, int(ContentKit::Number(d, piece, "fruitSpots", 6)),
                  ContentKit::Number(d, piece, "fruitSize", 0.16f), fruit);
    return {{0.2f, trunk - 0.1f, -0.45f}, {0, trunk * 0.5f, 0}, {0.4f, trunk, 0.4f}};
}

bool IsTree(std::string_view name) {
    return name.size() >= 4 && name.substr(name.size() - 4) == "Tree";
}

void PlaceWildPlant(Device& d, const WildPlantSpot& spot, ItemsHandler& items) {
    GameObject* plant = d.CreateObject(spot.name);
    plant->transform().SetPosition(spot.position);
    Transform* root = &plant->transform();
    bool known = spot.fruit >= 0 && size_t(spot.fruit) < items.FruitWoodColor.size() &&
                 size_t(spot.fruit) < items.FruitLeafColor.size();
    auto wood = known ? items.FruitWoodColor[size_t(spot.fruit)] : ContentKit::MaterialNamed(d, "Wood");
    auto leaf = known ? items.FruitLeafColor[size_t(spot.fruit)] : ContentKit::MaterialNamed(d, "Leaf");
    auto fruit = ItemLook(d, spot.fruit);
    PlantShape shape = IsTree(spot.name) ? BuildFruitTree(d, root, wood, leaf, fruit)
                                         : BuildBush(d, root, wood, leaf, fruit);
    auto* body = plant->AddComponent<BoxCollider>();
    body->SetCenter(shape.colliderCenter);
    body->SetSize(shape.colliderSize);

    // The fruit hangs from its own empty object: the plant counts its children to know it has one.
    GameObject* spotObject = d.CreateObject("FruitSpot", root);
    spotObject->transform().SetLocalPosition(shape.fruitSpot);
    auto* script = spotObject->AddComponent<PlantScript>();
    script->FruitToSpawn = spot.fruit;
    script->GrowthTime = spot.growthSeconds;
}

void PlaceCrate(Device& d, const CrateSpot& spot) {
    GameObject* crate = d.CreateObject(spot.name);
    crate->transform().SetPosition(spot.position + Vector3{0, 0.45f, 0});
    BuildOldCrate(*crate, spot.seed, spot.crateID);
}

} // namespace

void BuildOldCrate(GameObject& crate, int seed, int crateID) {
    Device& d = crate.device();
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    auto dark = ContentKit::Paint(d, "Wood", {0.35f, 0.24f, 0.14f, 1});
    Transform* root = &crate.transform();
    ContentKit::AddVisual(d, root, "Body", ContentKit::Box(d, {0.9f, 0.9f, 0.9f}), wood, {0, 0, 0});
    for (int i = 0; i < 2; ++i)
        ContentKit::AddVisual(d, root, "Band", ContentKit::Box(d, {0.94f, 0.1f, 0.94f}), dark,
                              {0, i ? 0.3f : -0.3f, 0});
    crate.AddComponent<BoxCollider>()->SetSize({0.9f, 0.9f, 0.9f});
    auto* handler = crate.AddComponent<OldCrateHandler>();
    handler->StoredSeed = seed;
    handler->CrateID = crateID;
    AddCratePromptVolume(crate, *handler);
}

void PlaceWorldItems(Device& device) {
    EnsureScreenCanvas(device);
    if (!AddItemCatalogue(device)) return;
    // Scene building defers OnCreate, so the instance is not registered yet.
    ItemsHandler* items = device.FindObjectOfType<ItemsHandler>(true);
    if (!items) return;
    for (const WildPlantSpot& spot : kWildPlants)
        PlaceWildPlant(device, spot, *items);
    for (const CrateSpot& spot : kCrates)
        PlaceCrate(device, spot);
}

} // namespace bramble
