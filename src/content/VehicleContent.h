#pragma once

namespace bramble {

class Device;
class GameObject;

// The vehicle panel "VehiclePanel" and the drivable vehicles "Truck" and "Buggy".
void RegisterVehicleContent(Device& device);
// Parks the truck and the buggy on the island.
void PlaceVehicles(Device& device);
// The truck's parts on a template root (the delivered truck is the same vehicle).
void BuildTruck(GameObject& root);

} // namespace bramble
