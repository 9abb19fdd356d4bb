#pragma once
#include "engine/advertising/AdvertisingService.h"
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class ConsentService;
class Device;
class DesktopBannerView;

// The desktop's advertising service: banners are images from the ad server at a configured
// base address, fetched on a worker with a time limit and a size limit. Where no server answers
// (or its answer is not a picture) the slot shows one of the game's own house banners and the
// load still counts as failed. A request waits while consent is being asked, and is marked
// non-personalised unless consent allows otherwise.
class DesktopAdvertising : public AdvertisingService {
public:
    struct Options {
        std::string serverAddress; // "http://host[:port]"; anything else means no server
        std::chrono::milliseconds timeout{5000};
        size_t maxBodyBytes = 512 * 1024;
        int maxImageSide = 1024;
        std::vector<std::filesystem::path> houseBanners;
    };
    static constexpr const char* kPath = "/banner";

    DesktopAdvertising(Device& device, Options options, const ConsentService* consent);
    ~DesktopAdvertising() override;

    void Initialize(std::function<void()> onComplete) override;
    std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size,
                                             AdPosition position) override;
    void Pump() override;

    // Whether a banner download is running (tests wait on it between frames).
    bool Downloading() const;
    // The house banners of a content folder: the PNG files of its "banners" folder, in name order.
    static std::vector<std::filesystem::path> HouseBannersIn(const std::filesystem::path& contentFolder);

private:
    Device& device_;
    Options options_;
    const ConsentService* consent_;
    std::vector<std::function<void()>> queued_;
    std::vector<std::weak_ptr<DesktopBannerView>> views_;
    size_t nextHouseBanner_ = 0;
    friend class DesktopBannerView;
};

} // namespace bramble
