#pragma once

namespace bramble {

class Animator;
class Device;

// The vehicle panel "VehiclePanel" and the drivable vehicles "Truck", "Buggy" and
// "Roadster", the car on wheel physics.
void RegisterVehicleContent(Device& device);
// Parks the truck, the buggy and the roadster on the island; the jetty and the boat on its loop.
void PlaceVehicles(Device& device);
// The ferry at the jetty, crossing while its animator's "FerryState" is 1.
Animator* PlaceFerry(Device& device, const char* name);

} // namespace bramble
