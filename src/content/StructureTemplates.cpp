#include "content/StructureTemplates.h"
#include "content/ContentKit.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshBuilder.h"
#include "persistence/PlotSaveSystem.h"

namespace bramble {

namespace {

BoxCollider* Box(GameObject& g, Vector3 center, Vector3 size) {
    auto* box = g.AddComponent<BoxCollider>();
    box->SetCenter(center);
    box->SetSize(size);
    return box;
}

// A crate that physics moves once the plot has loaded.
void BuildCrate(GameObject& root) {
    Device& d = root.device();
    root.SetTag(PlotSaveSystem::kSaveableTag);
    Box(root, {0, 0.5f, 0}, {1, 1, 1});
    auto* body = root.AddComponent<Rigidbody>();
    body->SetMass(8);
    body->SetIsKinematic(true);
    ContentKit::AddVisual(d, &root.transform(), "Body", ContentKit::Box(d, {1, 1, 1}),
                          ContentKit::MaterialNamed(d, "Wood"), {0, 0.5f, 0});
}

// A wall of two stones, each with a collider of its own on the wall object.
void BuildWall(GameObject& root) {
    Device& d = root.device();
    root.SetTag(PlotSaveSystem::kSaveableTag);
    Box(root, {-1, 1, 0}, {2, 2, 0.4f});
    Box(root, {1, 1, 0}, {2, 2, 0.4f});
    auto stone = ContentKit::MaterialNamed(d, "Stone");
    ContentKit::AddVisual(d, &root.transform(), "LeftStone", ContentKit::Box(d, {2, 2, 0.4f}), stone,
                          {-1, 1, 0});
    ContentKit::AddVisual(d, &root.transform(), "RightStone", ContentKit::Box(d, {2, 2, 0.4f}), stone,
                          {1, 1, 0});
}

// A lamp whose head is a child that the saved record puts back at its own height.
void BuildLamp(GameObject& root) {
    Device& d = root.device();
    root.SetTag(PlotSaveSystem::kSaveableTag);
    Box(root, {0, 1.2f, 0}, {0.3f, 2.4f, 0.3f});
    ContentKit::AddVisual(d, &root.transform(), "Post", ContentKit::Cylinder(d, 0.12f, 2.4f, 8),
                          ContentKit::MaterialNamed(d, "Wood"), {0, 1.2f, 0});
    GameObject* head =
        ContentKit::AddVisual(d, &root.transform(), "Lantern", ContentKit::Sphere(d, 0.3f, 8, 6),
                              ContentKit::Paint(d, "Stone", {1.0f, 0.9f, 0.55f, 1}), {0, 2.55f, 0});
    Box(*head, {}, {0.6f, 0.6f, 0.6f});
}

} // namespace

void RegisterStructureTemplates(Device& device) {
    const TemplateTraits saved{.savedWithPlot = true};
    device.Content().RegisterTemplate("WoodCrate", BuildCrate, saved);
    device.Content().RegisterTemplate("StoneWall", BuildWall, saved);
    device.Content().RegisterTemplate("GardenLamp", BuildLamp, saved);
}

} // namespace bramble
