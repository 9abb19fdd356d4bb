#pragma once
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "persistence/PlotSaveSystem.h"
#include <optional>
#include <string>

namespace bramble::test {

// A saved script with one field of each kind the plot restores, plus where its object stood
// when it was created (not a saved field).
class PotProbeScript : public Component {
public:
    bool isGoldPot = false;
    int TimesHarvested = 0;
    float MaxScale = 1.5f;
    std::string LastGrowthTime = "template";
    Ref<GameObject> FruitPrefab;
    BRAMBLE_FIELDS(PotProbeScript, isGoldPot, TimesHarvested, MaxScale, LastGrowthTime, FruitPrefab)
    bool SavedWithPlot() const override { return true; }

    Vector3 createdAt;
    void OnCreate() override { createdAt = transform().Position(); }
};

class DetectorProbe : public Component {
public:
    float yOffset = 2.0f;
    bool isHidden = true;
    BRAMBLE_FIELDS(DetectorProbe, yOffset, isHidden)
    bool SavedWithPlot() const override { return true; }
};

// Named as the vehicles' script is: a rebuilt vehicle keeps its kinematic body.
class VehicleScript : public Component {
public:
    std::string VehicleName = "truck";
    BRAMBLE_FIELDS(VehicleScript, VehicleName)
    bool SavedWithPlot() const override { return true; }
};

inline BoxCollider* AddBox(GameObject& g, Vector3 size) {
    auto* box = g.AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
}

// Templates for save and load tests, beside the game's own.
inline void RegisterProbeTemplates(Device& device) {
    auto& c = device.Content();
    const TemplateTraits kSaved{.savedWithPlot = true};
    c.RegisterTemplate("ProbePot", [](GameObject& root) {
        root.SetTag(PlotSaveSystem::kSaveableTag);
        AddBox(root, {1, 1, 1});
        root.AddComponent<PotProbeScript>();
        GameObject* stem = root.device().CreateObject("Stem", &root.transform());
        stem->transform().SetLocalPosition({0, 0.5f, 0});
        stem->AddComponent<DetectorProbe>();
        root.device().CreateObject("Leaf", &root.transform());
    }, kSaved);
    c.RegisterTemplate("ProbeTruck", [](GameObject& root) {
        root.SetTag(PlotSaveSystem::kSaveableTag);
        AddBox(root, {2, 1, 3});
        root.AddComponent<Rigidbody>()->SetIsKinematic(true);
        root.AddComponent<VehicleScript>();
    }, kSaved);
    // A structure every device of a network game holds.
    c.RegisterTemplate("NetCrate", [](GameObject& root) {
        root.SetTag(PlotSaveSystem::kSaveableTag);
        AddBox(root, {1, 1, 1});
        root.AddComponent<NetworkObject>();
        root.AddComponent<PotProbeScript>();
    }, kSaved);
    // Tagged, but its only collider is on an untagged child: a save never finds it.
    c.RegisterTemplate("ChildOnly", [](GameObject& root) {
        root.SetTag(PlotSaveSystem::kSaveableTag);
        GameObject* base = root.device().CreateObject("Base", &root.transform());
        AddBox(*base, {1, 1, 1});
    }, kSaved);
    // A tagged child with a collider of its own under a tagged parent.
    c.RegisterTemplate("Nested", [](GameObject& root) {
        root.SetTag(PlotSaveSystem::kSaveableTag);
        AddBox(root, {1, 1, 1});
        GameObject* inner = root.device().CreateObject("Inner", &root.transform());
        inner->SetTag(PlotSaveSystem::kSaveableTag);
        inner->transform().SetLocalPosition({0, 1, 0});
        AddBox(*inner, {0.5f, 0.5f, 0.5f});
    }, kSaved);
}

} // namespace bramble::test
