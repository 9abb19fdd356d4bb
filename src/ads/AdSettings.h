#pragma once
#include <string>

namespace bramble {

class Log;

// The build's advertising settings, from content/settings.json: the banner's ad-unit id, the
// consent test device's hashed id and the ad server's base address.
struct AdSettings {
    std::string adUnitId;
    std::string consentTestDeviceId;
    std::string adServerAddress;

    // Missing or malformed entries are logged and left empty (no server: house banners only).
    static AdSettings Parse(const std::string& json, Log& log);
    static AdSettings Load(Log& log);
};

} // namespace bramble
