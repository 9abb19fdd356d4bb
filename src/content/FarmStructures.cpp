/*
 * Builds pots, shelves, crates and paint machines as small object trees and registers each builder
 * as a template that is saved with the plot. A builder first gives the root its tag, network
 * object and collider, then hangs the working parts on it. AddPlantPot, AddStorageSlot and
 * AddPaintOutput supply only those parts, so another structure can use them on a root it has set
 * up itself. Each pot or slot also gets a trigger child whose detector points back at it, which
 * ties the prompt to the right object.
 */
#include "content/FarmStructures.h"
#include "content/ContentKit.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "farming/ItemStorageSlot.h"
#include "farming/PlantPotScript.h"
#include "persistence/PlotSaveSystem.h"
#include "prompts/ItemSlotProximityDetector.h"
#include "prompts/PlantPotPopup.h"
#include "prompts/PlantPotProximityDetector.h"

namespace bramble {

namespace {

// The walk-in volume of a prompt, as a child at a local point.
template <class D> D* PromptVolume(GameObject& owner, const char* panel, Vector3 at, float radius) {
    // The trigger sphere and the detector share one object. The detector is returned because its
    // target field differs by type, so the caller has to set plantpot or itemslot itself.
    GameObject* g = owner.device().CreateObject("PromptVolume");
    g->transform().SetParent(&owner.transform(), false);
    g->transform().SetLocalPosition(at);
    auto* volume = g->AddComponent<SphereCollider>();
    volume->SetRadius(radius);
    volume->SetIsTrigger(true);
    auto* detector = g->AddComponent<D>();
    detector->uiPanelPrefab = panel;
    return detector;
}

void BuildPot(GameObject& root, PotShape shape) {
    root.SetTag(PlotSaveSystem::kSaveableTag);
    root.AddComponent<NetworkObject>();
    auto* box = root.AddComponent<BoxCollider>();
    // The box is 0.6 tall with its centre at 0.3, so the root's origin lies at the foot of the
    // pot.
    box->SetCenter({0, 0.3f, 0});
    box->SetSize({shape.radius * 2, 0.6f, shape.radius * 2});
    AddPlantPot(root, shape);
}

} // namespace

PlantPotScript* AddPlantPot(GameObject& root, PotShape shape) {
    Device& d = root.device();
    ContentKit::AddVisual(d, &root.transform(), "Pot", ContentKit::Cylinder(d, shape.radius, 0.6f, 12),
                          ContentKit::Paint(d, "Stone", {0.72f, 0.38f, 0.24f, 1}), {0, 0.3f, 0});
    auto* pot = root.AddComponent<PlantPotScript>();
    pot->MaxHarvests = shape.maxHarvests;
    pot->TimeChange = shape.timeChange;
    // The extra entry lets a stage number index the list directly. Entry 0 gets no model, because
    // the loop starts at stage 1.
    pot->GrowthStages.resize(PlantPotScript::kRipeStage + 1);
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    auto leaf = ContentKit::Paint(d, "Stone", {0.3f, 0.7f, 0.3f, 1});
    for (int stage = 1; stage <= PlantPotScript::kRipeStage; ++stage) {
        GameObject* model = d.CreateObject("Stage" + std::to_string(stage));
        model->transform().SetParent(&root.transform(), false);
        // Stem height grows with both stage and pot radius: stage 2 at radius 0.3 gives 0.25 * 2 *
        // 0.6 = 0.3. Placing the stem at 0.6 plus half of h rests it on the pot's rim.
        float h = 0.25f * float(stage) * shape.radius * 2;
        GameObject* stem =
            ContentKit::AddVisual(d, &model->transform(), "Stem", ContentKit::Cylinder(d, 0.05f, h, 6), wood,
                                  {0, 0.6f + h * 0.5f, 0});
        GameObject* crown =
            ContentKit::AddVisual(d, &model->transform(), "Leaves",
                                  ContentKit::Sphere(d, 0.12f * float(stage), 8, 6), leaf, {0, 0.6f + h, 0});
        pot->AllWoods.push_back(stem->GetComponent<MeshRenderer>());
        pot->AllLeaves.push_back(crown->GetComponent<MeshRenderer>());
        pot->GrowthStages[size_t(stage)] = model;
        model->SetActive(false);
    }
    // This is the stem-top formula above taken at stage 5: 1.35 for radius 0.3 and 1.85 for radius
    // 0.5. Change both together, or the fruit spots drift away from the crown.
    float top = 0.6f + 1.25f * shape.radius * 2;
    for (int i = 0; i < shape.spots; ++i) {
        GameObject* spot = d.CreateObject("FruitSpot" + std::to_string(i + 1));
        spot->transform().SetParent(&root.transform(), false);
        // Centres the row on the pot: three spots get x = -0.3, 0, 0.3 and four get x = -0.45,
        // -0.15, 0.15, 0.45.
        float side = float(i) - float(shape.spots - 1) * 0.5f;
        spot->transform().SetLocalPosition({side * 0.3f, top - 0.2f, 0.25f});
        pot->FruitGrowingSpots.push_back(spot);
    }
    PromptVolume<PlantPotProximityDetector>(root, "PlantPotPanel", {0, 0.5f, 0}, 1.5f)->plantpot = pot;
    return pot;
}

ItemStorageSlot* AddStorageSlot(GameObject& root, const char* name, Vector3 at, bool unlimited, bool paintMachine) {
    Device& d = root.device();
    GameObject* g = d.CreateObject(name);
    g->transform().SetParent(&root.transform(), false);
    g->transform().SetLocalPosition(at);
    auto* slot = g->AddComponent<ItemStorageSlot>();
    slot->IsInfiniteSize = unlimited;
    slot->IsPaintMachine = paintMachine;
    slot->SpinPlacedItem = !paintMachine;
    GameObject* point = d.CreateObject("DisplayPoint");
    point->transform().SetParent(&g->transform(), false);
    point->transform().SetLocalPosition({0, 0.25f, 0});
    slot->ItemStorageSlotLocation = point;
    // Only an unlimited slot gets a count label. On other slots QuantityText keeps the value the
    // component was made with.
    if (unlimited) {
        GameObject* label = d.CreateObject("Quantity");
        label->transform().SetParent(&g->transform(), false);
        label->transform().SetLocalPosition({0.35f, 0.1f, -0.3f});
        label->AddComponent<RectTransform>()->sizeDelta = {80, 40};
        auto* text = label->AddComponent<Text>();
        text->fontSize = 28;
        slot->QuantityText = text;
    }
    // The volume hangs on the slot's own object, so its offset is measured from the slot and not
    // from the structure's root.
    auto* prompt = PromptVolume<ItemSlotProximityDetector>(*g, "ItemSlotPanel", {0, 0.5f, -0.6f}, 1.0f);
    prompt->itemslot = slot;
    prompt->IsPaintMachine = paintMachine;
    return slot;
}

void AddPaintOutput(GameObject& root, ItemStorageSlot& hopper, Vector3 at) {
    // The spout is a child of the root, so its position is in the structure's space and not
    // relative to the hopper.
    GameObject* spout = root.device().CreateObject("PaintOutput");
    spout->transform().SetParent(&root.transform(), false);
    spout->transform().SetLocalPosition(at);
    hopper.PaintOutput = spout;
}

namespace {

void StructureBase(GameObject& root, Vector3 size, Color tint) {
    Device& d = root.device();
    root.SetTag(PlotSaveSystem::kSaveableTag);
    root.AddComponent<NetworkObject>();
    auto* box = root.AddComponent<BoxCollider>();
    // Raising the box by half its height stands it on the origin with its top at size.y. The
    // builders below repeat that height as the y of their slots (1, 0.8 and 1.2), so the two must
    // change together.
    box->SetCenter({0, size.y * 0.5f, 0});
    box->SetSize(size);
    ContentKit::AddVisual(d, &root.transform(), "Body", ContentKit::Box(d, size),
                          ContentKit::Paint(d, "Wood", tint), {0, size.y * 0.5f, 0});
}

// Three shelves that hold one item each.
void BuildShelf(GameObject& root) {
    StructureBase(root, {3, 1, 0.8f}, {0.75f, 0.55f, 0.35f, 1});
    for (int i = 0; i < 3; ++i)
        AddStorageSlot(root, ("Slot" + std::to_string(i + 1)).c_str(), {float(i - 1), 1, 0}, false, false);
}

// A crate that stacks any number of one kind.
void BuildStorageCrate(GameObject& root) {
    StructureBase(root, {1.2f, 0.8f, 1.2f}, {0.55f, 0.4f, 0.25f, 1});
    AddStorageSlot(root, "Slot", {0, 0.8f, 0}, true, false);
}

// Turns a coloured item into a vial of its paint, which appears at the spout.
void BuildPaintMachine(GameObject& root) {
    StructureBase(root, {1.4f, 1.2f, 1.0f}, {0.45f, 0.5f, 0.7f, 1});
    ItemStorageSlot* slot = AddStorageSlot(root, "Hopper", {0, 1.2f, 0}, false, true);
    AddPaintOutput(root, *slot, {0, 0.4f, -0.9f});
}

} // namespace

void RegisterFarmStructures(Device& device) {
    const TemplateTraits saved{.savedWithPlot = true};
    // The pots need lambdas to pass a PotShape; the other builders take just the root and are
    // registered directly.
    device.Content().RegisterTemplate(
        "SmallPlantPot",
        [](GameObject& root) {
            BuildPot(root, {0.3f, 3, 1, 3});
        },
        saved);
    device.Content().RegisterTemplate(
        "LargePlantPot",
        [](GameObject& root) {
            BuildPot(root, {0.5f, 4, 2, 4});
        },
        saved);
    device.Content().RegisterTemplate("StorageShelf", BuildShelf, saved);
    device.Content().RegisterTemplate("StorageCrate", BuildStorageCrate, saved);
    device.Content().RegisterTemplate("PaintMachine", BuildPaintMachine, saved);
}

} // namespace bramble
