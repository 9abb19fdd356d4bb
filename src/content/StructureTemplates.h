#pragma once

namespace bramble {

class Device;

// Structures that stand on the plot and are saved with it ("Saveable"), loadable by name.
void RegisterStructureTemplates(Device& device);

} // namespace bramble
