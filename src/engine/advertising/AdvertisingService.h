#pragma once
#include <functional>
#include <memory>
#include <string>

namespace bramble {

// A banner's size in density-independent units (the platform's standard banner is 320 x 50).
struct AdSize {
    int width = 320;
    int height = 50;
    static constexpr AdSize Banner() { return {320, 50}; }
};

enum class AdPosition { Bottom, Top };

// What a game asks for with a banner; whether the ad may be personalised is the consent
// service's answer, not the game's.
struct AdRequest {};

// One banner slot on the screen. Its callbacks run on the main thread, during a frame.
class BannerView {
public:
    virtual ~BannerView() = default;
    std::function<void()> onLoaded;
    std::function<void(const std::string& message)> onFailed;

    virtual void LoadAd(const AdRequest& request) = 0;
    // Takes the banner off the screen for good; its callbacks no longer run.
    virtual void Destroy() = 0;
};

// The platform's advertising service.
class AdvertisingService {
public:
    virtual ~AdvertisingService() = default;
    // The completion runs on the main thread once the service is ready.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size,
                                                     AdPosition position) = 0;
    // Runs finished work's callbacks; called once a frame on the main thread.
    virtual void Pump() = 0;
};

} // namespace bramble
