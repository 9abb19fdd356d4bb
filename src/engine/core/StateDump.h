#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace bramble {

class Device;

// A JSON snapshot of a running device: every scene object (name, tag, layer, active flag, world
// transform, children) and each component with its reflected fields as the plot save writes them.
nlohmann::ordered_json DumpState(Device& device);
bool WriteStateDump(Device& device, const std::string& path);

} // namespace bramble
