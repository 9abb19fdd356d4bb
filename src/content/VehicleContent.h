#pragma once

namespace bramble {

class Device;

// The vehicle panel "VehiclePanel" and the drivable vehicles "Truck", "Buggy" and
// "Roadster", the car on wheel physics.
void RegisterVehicleContent(Device& device);
// Parks the truck, the buggy and the roadster on the island.
void PlaceVehicles(Device& device);

} // namespace bramble
