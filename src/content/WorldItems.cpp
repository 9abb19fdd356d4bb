#include "content/WorldItems.h"
#include "content/ContentKit.h"
#include "content/ItemTemplates.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshBuilder.h"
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

void PlaceWildPlant(Device& d, const WildPlantSpot& spot, ItemsHandler& items) {
    GameObject* plant = d.CreateObject(spot.name);
    plant->transform().SetPosition(spot.position);
    Transform* root = &plant->transform();
    auto wood = spot.fruit >= 0 && size_t(spot.fruit) < items.FruitWoodColor.size()
                    ? items.FruitWoodColor[size_t(spot.fruit)]
                    : ContentKit::MaterialNamed(d, "Wood");
    auto leaf = spot.fruit >= 0 && size_t(spot.fruit) < items.FruitLeafColor.size()
                    ? items.FruitLeafColor[size_t(spot.fruit)]
                    : ContentKit::MaterialNamed(d, "Leaf");
    ContentKit::AddVisual(d, root, "Stem", MeshBuilder::Cylinder(0.12f, 1.4f, 8), wood, {0, 0.7f, 0});
    ContentKit::AddVisual(d, root, "Leaves", MeshBuilder::Sphere(0.8f, 10, 6), leaf, {0, 1.6f, 0},
                          {1.3f, 0.8f, 1.3f});
    ContentKit::AddVisual(d, root, "LeavesSide", MeshBuilder::Sphere(0.5f, 8, 5), leaf, {0.55f, 1.3f, 0.2f});
    plant->AddComponent<BoxCollider>()->SetSize({0.4f, 1.4f, 0.4f});

    // The fruit hangs from its own empty object: the plant counts its children to know it has one.
    GameObject* spotObject = d.CreateObject("FruitSpot", root);
    spotObject->transform().SetLocalPosition({0.2f, 1.15f, -0.75f});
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
    auto dark = ContentKit::Tint(d, "Wood", {0.35f, 0.24f, 0.14f, 1});
    Transform* root = &crate.transform();
    ContentKit::AddVisual(d, root, "Body", MeshBuilder::Box({0.9f, 0.9f, 0.9f}), wood, {0, 0, 0});
    for (int i = 0; i < 2; ++i)
        ContentKit::AddVisual(d, root, "Band", MeshBuilder::Box({0.94f, 0.1f, 0.94f}), dark,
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
