#pragma once

namespace bramble {

class Device;

// Plant pots ("SmallPlantPot", "LargePlantPot"), storage ("StorageShelf" with three single-item
// slots, "StorageCrate" with one stacking slot) and the "PaintMachine", all saved with the plot.
void RegisterFarmStructures(Device& device);

} // namespace bramble
