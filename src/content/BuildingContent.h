#pragma once
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include <string>
#include <vector>

namespace bramble {

class Device;
class GameObject;

// Building's content: the structure catalogue read from content/structures.json, the structure
// templates, the placement panel, the selection panels on the player, and the scene's build
// system (catalogue, build mode, selection, grid, toolbar).
void RegisterBuildingContent(Device& device);
void AddBuildingSystem(Device& device);

// A structure of painted boxes built like the catalogue's own, for structures whose template
// lives with the feature that gives them behaviour (the garage and its door).
struct StructureBox {
    Vector3 center;
    Vector3 size;
    bool solid = true;
};
struct BoxStructure {
    std::vector<StructureBox> boxes;
    Vector3 overlapCenter, overlapSize;
    Vector2 footprint{1.9f, 1.9f};
    float top = 2.0f;
};
void BuildBoxStructure(GameObject& root, const std::string& name, const BoxStructure& shape);

// Geometry shared by the templates and their tests.
namespace BuildSizes {
constexpr float kGrid = 2.0f;
constexpr float kFloorDifference = 1.35f; // one floor is 2.7 high
constexpr float kSlab = 0.2f;
} // namespace BuildSizes

} // namespace bramble
