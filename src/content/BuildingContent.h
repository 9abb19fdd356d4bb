#pragma once

namespace bramble {

class Device;

// Building's content: the structure catalogue read from content/structures.json, the structure
// templates, the placement panel, the selection panels on the player, and the scene's build
// system (catalogue, build mode, selection, grid, toolbar).
void RegisterBuildingContent(Device& device);
void AddBuildingSystem(Device& device);

// Geometry shared by the templates and their tests.
namespace BuildSizes {
constexpr float kGrid = 2.0f;
constexpr float kFloorDifference = 1.35f; // one floor is 2.7 high
constexpr float kSlab = 0.2f;
} // namespace BuildSizes

} // namespace bramble
