/*
 * Keeps one loader per device and runs the banner's cycle of loading, waiting and loading again.
 * The first frame reads the settings, starts the service and the consent flow, then asks for a
 * banner. A failed load starts a routine that waits and asks again; a successful one resets the
 * wait. The callbacks hold a Ref and look the loader up before use, because an answer can come
 * after it is gone.
 */
#include "ads/AdLoader.h"
#include "ads/AdSettings.h"
#include "ads/GDPR.h"
#include "engine/advertising/AdServices.h"
#include "engine/core/Device.h"
#include <algorithm>

namespace bramble {

AdLoader* AdLoader::instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<AdLoader>() : nullptr;
}

void AdLoader::OnCreate() {
    AdLoader* current = device().GetInstance<AdLoader>();
    // A second loader destroys its whole game object and leaves the registered one in place.
    if (current && current != this) {
        device().Destroy(&gameObject());
        return;
    }
    device().SetInstance<AdLoader>(this);
}

void AdLoader::OnDestroy() {
    device().ClearInstance<AdLoader>(this);
    if (bannerView) bannerView->Destroy();
    bannerView.reset();
}

AdvertisingService* AdLoader::Service() const {
    auto* services = device().GetModule<AdServices>();
    return services ? &services->Ads() : nullptr;
}

void AdLoader::OnFirstFrame() {
    if (device().GetInstance<AdLoader>() != this) return;
    const AdSettings settings = AdSettings::Load(device().GetLog());
    adUnitId = settings.adUnitId;
    AdvertisingService* ads = Service();
    if (!ads) {
        device().GetLog().Info("ads: no advertising service on this device; no banner");
        return;
    }
    ads->Initialize([] {});
    if (GDPR* gdpr = gdprscript.Get()) {
        gdpr->testDeviceHashedId = settings.consentTestDeviceId;
        gdpr->Begin();
    }
    PreloadBanner();
}

void AdLoader::PreloadBanner() {
    AdvertisingService* ads = Service();
    if (!ads) return;
    // The last attempt's banner stays on screen until this one has an answer, then goes, so
    // attempts never pile up on the screen.
    std::shared_ptr<BannerView> previous = std::move(bannerView);
    bannerView = ads->CreateBanner(adUnitId, AdSize::Banner(), AdPosition::Bottom);
    Ref<AdLoader> self(this);
    // Runs before the loader is looked up, so the old banner goes even when the loader no longer
    // exists.
    auto retire = [previous]() mutable {
        if (previous) previous->Destroy();
        previous.reset();
    };
    bannerView->onLoaded = [self, retire]() mutable {
        retire();
        AdLoader* me = self.Get();
        if (!me) return;
        me->device().GetLog().Info("Banner loaded.");
        me->bannerRetryDelay = initialRetryDelay;
    };
    bannerView->onFailed = [self, retire](const std::string& message) mutable {
        retire();
        AdLoader* me = self.Get();
        if (!me) return;
        me->device().GetLog().Error("Banner load failed: " + message);
        me->StartRoutine(me->RetryPreloadBanner());
    };
    // Comes last, so both callbacks are in place whenever the answer arrives.
    bannerView->LoadAd(AdRequest{});
}

Routine AdLoader::RetryPreloadBanner() {
    device().GetLog().Info(Str("Retrying banner preload in ", bannerRetryDelay, "s..."));
    co_await Wait(bannerRetryDelay);
    // With no success in between, the waits are 5, 10, 20, 40, 80 and then 120 s. The doubling
    // comes before the new attempt, so a load answered at once can still reset the delay to 5.
    bannerRetryDelay = std::min(bannerRetryDelay * 2, maxRetryDelay);
    PreloadBanner();
}

} // namespace bramble
