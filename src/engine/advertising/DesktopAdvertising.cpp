/*
 * Serves banners on desktop from the main thread's Pump, which first runs queued completions and
 * then pumps each live view. Views belong to their callers; the service keeps weak pointers only,
 * so dropping a banner is enough to release it.
 */
#include "engine/advertising/DesktopAdvertising.h"
#include "engine/advertising/DesktopBannerView.h"
#include <algorithm>

namespace bramble {

DesktopAdvertising::DesktopAdvertising(Device& device, Options options, const ConsentService* consent)
    : device_(device), options_(std::move(options)), consent_(consent) {}

DesktopAdvertising::~DesktopAdvertising() {
    // A caller may hold a banner longer than the service lives, so its back pointer is cleared
    // here.
    for (auto& weak : views_)
        if (auto view = weak.lock()) view->service_ = nullptr;
}

void DesktopAdvertising::Initialize(std::function<void()> onComplete) {
    // Queued rather than called, so the completion runs in a later Pump and not inside the
    // caller's Initialize.
    if (onComplete) queued_.push_back(std::move(onComplete));
}

std::shared_ptr<BannerView> DesktopAdvertising::CreateBanner(const std::string& adUnitId, AdSize size,
                                                             AdPosition position) {
    auto view = std::make_shared<DesktopBannerView>(*this, adUnitId, size, position);
    views_.push_back(view);
    return view;
}

void DesktopAdvertising::Pump() {
    // The queue is emptied before the calls, so a callback that queues another does not disturb
    // this loop; the new one waits for the next Pump.
    std::vector<std::function<void()>> due = std::move(queued_);
    queued_.clear();
    for (auto& f : due)
        f();
    views_.erase(std::remove_if(views_.begin(), views_.end(), [](const auto& w) { return w.expired(); }),
                 views_.end());
    // A callback may create a new view; walk a copy.
    std::vector<std::weak_ptr<DesktopBannerView>> views = views_;
    for (auto& weak : views)
        if (auto view = weak.lock()) view->Pump();
}

bool DesktopAdvertising::Downloading() const {
    return std::any_of(views_.begin(), views_.end(), [](const auto& w) {
        auto view = w.lock();
        return view && view->Downloading();
    });
}

std::vector<std::filesystem::path>
DesktopAdvertising::HouseBannersIn(const std::filesystem::path& contentFolder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code, a missing banners folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(contentFolder / "banners", ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".png") out.push_back(entry.path());
    // Directory order is unspecified; sorting makes the list repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace bramble
