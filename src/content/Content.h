#pragma once
#include <string_view>

namespace bramble {

class Device;

// Registers every object template and scene of the game with a device.
void RegisterContent(Device& device);
// The scene the application starts in.
std::string_view FirstScene();

} // namespace bramble
