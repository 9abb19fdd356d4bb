/*
 * Gives the four build layers their names in the physics world, and tells whether a tag equals one
 * of the two layer names that mark a structure's colliders.
 */
#include "building/BuildLayers.h"
#include "engine/core/Device.h"
#include "engine/physics/PhysicsWorld.h"

namespace bramble {

void BuildLayers::Name(Device& device) {
    auto* physics = device.GetModule<PhysicsWorld>();
    if (!physics) return;
    auto& layers = physics->GetLayers();
    layers.SetLayerName(kBuilding, kBuildingName);
    layers.SetLayerName(kGlassBuilding, kGlassBuildingName);
    layers.SetLayerName(kStructureSelect, kStructureSelectName);
    layers.SetLayerName(kBuildGrid, kBuildGridName);
}

bool BuildLayers::IsBuildingTag(const std::string& tag) {
    return tag == kBuildingName || tag == kGlassBuildingName;
}

} // namespace bramble
