/*
 * Reads the ad settings and the system region, builds the consent and advertising services from
 * them, and hands both to the device as one AdServices module.
 */
#include "ads/AdInstaller.h"
#include "ads/AdSettings.h"
#include "engine/advertising/AdServices.h"
#include "engine/advertising/ConsentRegion.h"
#include "engine/advertising/DesktopAdvertising.h"
#include "engine/advertising/DesktopConsent.h"
#include "engine/core/Device.h"
#include "engine/http/BoundedGet.h"
#include "engine/platform/ContentFolder.h"

namespace bramble {

void InstallAdServices(Device& device) {
    const AdSettings settings = AdSettings::Load(device.GetLog());
    const std::string region = ConsentRegion::FromSystemLocale();
    auto consent = std::make_unique<DesktopConsent>(device, device.Data().File("consent.json"), region);
    DesktopAdvertising::Options options;
    options.serverAddress = settings.adServerAddress;
    // An empty address passes without a warning, since it simply means there is no server to ask.
    if (!options.serverAddress.empty() && !IsPlainHttpAddress(options.serverAddress)) {
        device.GetLog().Warning(
            "settings: \"adServerAddress\" is not a plain http address; house banners only");
        options.serverAddress.clear();
    }
    options.houseBanners = DesktopAdvertising::HouseBannersIn(ContentFolder());
    // Consent is made first because advertising takes its raw pointer. The moves below pass on
    // ownership only, so the object stays at the same address.
    auto ads = std::make_unique<DesktopAdvertising>(device, std::move(options), consent.get());
    device.AddModule<AdServices>(std::move(consent), std::move(ads));
    device.GetLog().Info("ads: region \"" + region + "\", " +
                         (ConsentRegion::RequiresConsent(region) ? "consent asked" : "no consent needed"));
}

} // namespace bramble
