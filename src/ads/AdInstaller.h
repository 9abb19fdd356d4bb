#pragma once

namespace bramble {

class Device;

// Gives a device with a screen the desktop's advertising and consent services: the consent
// record in the data folder, the region of the system locale, the ad server and house banners
// the settings and the content folder name.
void InstallAdServices(Device& device);

} // namespace bramble
