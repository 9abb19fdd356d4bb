#include "content/IslandScene.h"
#include "content/ContentKit.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include <cmath>

namespace bramble {

namespace {

void AddTree(Device& d, Transform* parent, Vector3 at, float size, int kind) {
    GameObject* tree = d.CreateObject("Tree", parent);
    tree->transform().SetLocalPosition(at);
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    auto leaf = ContentKit::MaterialNamed(d, "Leaf");
    ContentKit::AddVisual(d, &tree->transform(), "Trunk", MeshBuilder::Cylinder(0.25f * size, 2.4f * size, 8),
                          wood, {0, 1.2f * size, 0});
    if (kind % 2 == 0) {
        ContentKit::AddVisual(d, &tree->transform(), "Crown", MeshBuilder::Sphere(1.3f * size, 8, 6), leaf,
                              {0, 2.9f * size, 0});
    } else {
        for (int i = 0; i < 3; ++i)
            ContentKit::AddVisual(d, &tree->transform(), "Crown",
                                  MeshBuilder::Cone(1.4f * size - 0.3f * i, 1.6f * size, 8), leaf,
                                  {0, (2.0f + 1.0f * i) * size, 0});
    }
}

} // namespace

void BuildIsland(Device& d) {
    GameObject* island = d.CreateObject("Island");
    Transform* root = &island->transform();

    // Grass on a sand ring, rising gently to a hill in the north.
    ContentKit::AddVisual(d, root, "Beach", MeshBuilder::Cylinder(62, 1.0f, 48),
                          ContentKit::MaterialNamed(d, "Sand"), {0, -0.45f, 0});
    ContentKit::AddVisual(d, root, "Meadow", MeshBuilder::Cylinder(52, 1.0f, 48),
                          ContentKit::MaterialNamed(d, "Grass"), {0, -0.35f, 0});
    ContentKit::AddVisual(d, root, "Hill", MeshBuilder::Sphere(18, 16, 10),
                          ContentKit::MaterialNamed(d, "Grass"), {-8, -9.0f, 34}, {1.4f, 0.75f, 1.0f});

    // What the player and loose structures stand on.
    GameObject* ground = d.CreateObject("Ground", root);
    ground->transform().SetLocalPosition({0, -0.35f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({104, 1, 104});

    GameObject* sea = ContentKit::AddVisual(d, root, "Sea", MeshBuilder::Plane(600, 600, 64),
                                            ContentKit::MaterialNamed(d, "Water"), {0, -0.6f, 0});
    sea->SetTag("Water");
    sea->SetLayer(4);

    // The player's plot: a dark soil square framed in wood, east of the spawn point.
    GameObject* plot = d.CreateObject("PlotGround", root);
    plot->transform().SetLocalPosition({18, 0, 0});
    ContentKit::AddVisual(d, &plot->transform(), "Soil", MeshBuilder::Box({24, 0.3f, 24}),
                          ContentKit::Tint(d, "Stone", {0.42f, 0.3f, 0.2f, 1}), {0, 0.05f, 0});
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    for (int side = 0; side < 4; ++side) {
        bool alongX = side < 2;
        float offset = side % 2 ? 12.2f : -12.2f;
        Vector3 pos = alongX ? Vector3{0, 0.35f, offset} : Vector3{offset, 0.35f, 0};
        Vector3 size = alongX ? Vector3{24.8f, 0.4f, 0.4f} : Vector3{0.4f, 0.4f, 24.8f};
        ContentKit::AddVisual(d, &plot->transform(), "Fence", MeshBuilder::Box(size), wood, pos);
    }

    const Vector3 trees[] = {{-20, 0, -14}, {-26, 0, 4},   {-14, 0, 22}, {6, 0, 30},   {28, 0, 26},
                             {36, 0, -24},  {-34, 0, -26}, {2, 0, -34},  {-40, 0, 12}, {40, 0, 6}};
    for (size_t i = 0; i < std::size(trees); ++i)
        AddTree(d, root, trees[i], 0.8f + 0.15f * float(i % 4), int(i));

    auto stone = ContentKit::MaterialNamed(d, "Stone");
    const Vector3 rocks[] = {{-8, 0, -20}, {24, 0, -30}, {-44, 0, -6}, {12, 0, 40}};
    for (size_t i = 0; i < std::size(rocks); ++i)
        ContentKit::AddVisual(d, root, "Rock", MeshBuilder::Sphere(1.6f + 0.4f * float(i), 6, 4), stone,
                              rocks[i], {1.3f, 0.7f, 1.0f});

    GameObject* sun = d.CreateObject("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
}

} // namespace bramble
