#pragma once

namespace bramble {

class Device;

// The store: pedestals with their purchase panel, in a clearing by the path from the spawn.
void RegisterStoreContent(Device& device);
void PlaceStore(Device& device);

} // namespace bramble
