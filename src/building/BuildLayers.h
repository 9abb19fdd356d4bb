#pragma once
#include <string>

namespace bramble {

class Device;

// The physics layers of building, and their names as tags of a structure's selectable colliders.
namespace BuildLayers {
constexpr int kBuilding = 10;
constexpr int kGlassBuilding = 11;
constexpr int kStructureSelect = 12;
constexpr int kBuildGrid = 13; // the build grid the pointer ray meets
constexpr const char* kBuildingName = "Building";
constexpr const char* kGlassBuildingName = "GlassBuilding";
constexpr const char* kStructureSelectName = "StructureSelect";
constexpr const char* kBuildGridName = "BuildGrid";
// Names the layers in the device's physics world (nothing without one).
void Name(Device& device);
// Whether a tag is one that a structure's selectable or overlapping colliders carry.
bool IsBuildingTag(const std::string& tag);
} // namespace BuildLayers

} // namespace bramble
