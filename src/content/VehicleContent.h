#pragma once

namespace bramble {

class Device;

// The vehicle panel "VehiclePanel" and the drivable vehicles "Truck" and "Buggy".
void RegisterVehicleContent(Device& device);
// Parks the truck and the buggy on the island.
void PlaceVehicles(Device& device);

} // namespace bramble
