#include "content/FarmStructures.h"
#include "content/ContentKit.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshBuilder.h"
#include "farming/PlantPotScript.h"
#include "persistence/PlotSaveSystem.h"

namespace bramble {

namespace {

struct PotShape {
    float radius;
    int maxHarvests;
    int timeChange;
    int spots;
};

void BuildPot(GameObject& root, PotShape shape) {
    Device& d = root.device();
    root.SetTag(PlotSaveSystem::kSaveableTag);
    root.AddComponent<NetworkObject>();
    auto* box = root.AddComponent<BoxCollider>();
    box->SetCenter({0, 0.3f, 0});
    box->SetSize({shape.radius * 2, 0.6f, shape.radius * 2});
    ContentKit::AddVisual(d, &root.transform(), "Pot", MeshBuilder::Cylinder(shape.radius, 0.6f, 12),
                          ContentKit::Tint(d, "Stone", {0.72f, 0.38f, 0.24f, 1}), {0, 0.3f, 0});
    auto* pot = root.AddComponent<PlantPotScript>();
    pot->MaxHarvests = shape.maxHarvests;
    pot->TimeChange = shape.timeChange;
    pot->GrowthStages.resize(PlantPotScript::kRipeStage + 1);
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    auto leaf = ContentKit::Tint(d, "Stone", {0.3f, 0.7f, 0.3f, 1});
    for (int stage = 1; stage <= PlantPotScript::kRipeStage; ++stage) {
        GameObject* model = d.CreateObject("Stage" + std::to_string(stage));
        model->transform().SetParent(&root.transform(), false);
        float h = 0.25f * float(stage) * shape.radius * 2;
        GameObject* stem =
            ContentKit::AddVisual(d, &model->transform(), "Stem", MeshBuilder::Cylinder(0.05f, h, 6), wood,
                                  {0, 0.6f + h * 0.5f, 0});
        GameObject* crown =
            ContentKit::AddVisual(d, &model->transform(), "Leaves",
                                  MeshBuilder::Sphere(0.12f * float(stage), 8, 6), leaf, {0, 0.6f + h, 0});
        pot->AllWoods.push_back(stem->GetComponent<MeshRenderer>());
        pot->AllLeaves.push_back(crown->GetComponent<MeshRenderer>());
        pot->GrowthStages[size_t(stage)] = model;
        model->SetActive(false);
    }
    float top = 0.6f + 1.25f * shape.radius * 2;
    for (int i = 0; i < shape.spots; ++i) {
        GameObject* spot = d.CreateObject("FruitSpot" + std::to_string(i + 1));
        spot->transform().SetParent(&root.transform(), false);
        float side = float(i) - float(shape.spots - 1) * 0.5f;
        spot->transform().SetLocalPosition({side * 0.3f, top - 0.2f, 0.25f});
        pot->FruitGrowingSpots.push_back(spot);
    }
}

} // namespace

void RegisterFarmStructures(Device& device) {
    NetModule* net = device.GetModule<NetModule>();
    if (!net) net = &device.AddModule<NetModule>();
    net->RegisterType<PlantPotScript>();
    device.Content().RegisterTemplate("SmallPlantPot", [](GameObject& root) {
        BuildPot(root, {0.3f, 3, 1, 3});
    });
    device.Content().RegisterTemplate("LargePlantPot", [](GameObject& root) {
        BuildPot(root, {0.5f, 4, 2, 4});
    });
}

} // namespace bramble
