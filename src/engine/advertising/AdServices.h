#pragma once
#include "engine/advertising/AdvertisingService.h"
#include "engine/advertising/ConsentService.h"
#include "engine/core/DeviceModule.h"
#include <memory>

namespace bramble {

// The device's advertising and consent services. Absent on a device without a screen (headless
// hosts, most tests): components that show ads then do nothing.
class AdServices : public DeviceModule {
public:
    AdServices(std::unique_ptr<ConsentService> consent, std::unique_ptr<AdvertisingService> ads);
    ~AdServices() override;

    ConsentService& Consent() { return *consent_; }
    AdvertisingService& Ads() { return *ads_; }

    void OnFrameStart(Device&) override;

private:
    // The advertising service asks the consent service, so it goes first.
    std::unique_ptr<ConsentService> consent_;
    std::unique_ptr<AdvertisingService> ads_;
};

} // namespace bramble
