#pragma once
#include "engine/advertising/AdvertisingService.h"
#include "engine/core/Object.h"
#include "engine/http/BoundedGet.h"
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace bramble {

class DesktopAdvertising;
class GameObject;
class Image;
class UiTexture;

// One banner slot of the desktop advertising service: a canvas of its own pinned to the bottom
// (or top) edge, showing the last picture it loaded.
class DesktopBannerView : public BannerView {
public:
    DesktopBannerView(DesktopAdvertising& service, std::string adUnitId, AdSize size, AdPosition position);
    ~DesktopBannerView() override;

    void LoadAd(const AdRequest& request) override;
    void Destroy() override;

    void Pump();
    // A download is running on its worker (a finished one waits for the next Pump).
    bool Downloading() const;
    // The picture on screen: served, a house banner, or none.
    std::shared_ptr<UiTexture> Shown() const;
    bool ShowingHouseBanner() const { return house_; }
    static constexpr const char* kObjectName = "Banner";

private:
    friend class DesktopAdvertising;
    struct Download;
    void Start();
    void Finish(const BoundedGetResult& result);
    void Fail(const std::string& message);
    void Show(std::shared_ptr<UiTexture> picture, bool house);

    DesktopAdvertising* service_;
    std::string adUnitId_;
    AdSize size_;
    bool waiting_ = false;
    bool destroyed_ = false;
    bool house_ = false;
    std::unique_ptr<Download> download_;
    Ref<GameObject> root_;
    Ref<Image> image_;
};

} // namespace bramble
