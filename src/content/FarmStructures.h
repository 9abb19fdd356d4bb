#pragma once

namespace bramble {

class Device;

// Plant pots (templates "SmallPlantPot", "LargePlantPot"), saved with the plot.
void RegisterFarmStructures(Device& device);

} // namespace bramble
