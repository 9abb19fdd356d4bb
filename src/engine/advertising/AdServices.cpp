/*
 * Runs the consent service's callbacks before the advertising service's in each frame, and
 * destroys the two in reverse order.
 */
#include "engine/advertising/AdServices.h"

namespace bramble {

AdServices::AdServices(std::unique_ptr<ConsentService> consent, std::unique_ptr<AdvertisingService> ads)
    : consent_(std::move(consent)), ads_(std::move(ads)) {}

AdServices::~AdServices() {
    ads_.reset();
    consent_.reset();
}

void AdServices::OnFrameStart(Device&) {
    consent_->Pump();
    ads_->Pump();
}

} // namespace bramble
