#pragma once
#include "engine/advertising/AdvertisingService.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include <memory>
#include <string>

namespace bramble {

class GDPR;

// Starts the advertising service and the consent flow, and keeps one banner at the bottom of
// the screen, retrying a failed load after 5 s, then twice as long each time up to 120 s.
class AdLoader : public Component {
public:
    static AdLoader* instance();
    static constexpr float initialRetryDelay = 5;
    static constexpr float maxRetryDelay = 120;

    float bannerRetryDelay = initialRetryDelay;
    std::shared_ptr<BannerView> bannerView;
    bool Requesting = false;
    Ref<GDPR> gdprscript;
    std::string adUnitId;
    BRAMBLE_FIELDS(AdLoader, bannerRetryDelay, Requesting, gdprscript, adUnitId)

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    void PreloadBanner();
    Routine RetryPreloadBanner();

private:
    AdvertisingService* Service() const;
};

} // namespace bramble
