/*
 * Builds quiet, fixed-seed device options for render tests; the same name gives the same temp
 * folder on every call.
 */
#pragma once
#include "engine/core/Device.h"
#include <filesystem>
#include <string>

namespace bramble::testing {

inline DeviceOptions RenderDeviceOptions(const std::string& name) {
    DeviceOptions o;
    o.name = name;
    o.dataDir = std::filesystem::temp_directory_path() / ("bramble-" + name);
    o.echoLog = false;
    o.logToDataFolder = false;
    o.seed = 7;
    return o;
}

} // namespace bramble::testing
