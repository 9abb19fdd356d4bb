/*
 * Runs one banner slot: builds its canvas and image, fetches a picture from the ad server on a
 * worker thread, and shows that picture or a house banner. LoadAd marks a request as waiting and
 * pumps at once; later Pump calls hold it while consent is open, start the download and collect
 * its result. Finish then ends in onLoaded or in Fail, which calls onFailed. The worker touches
 * only its own Download, so textures, scene objects and callbacks stay on the thread that pumps.
 */
#include "engine/advertising/DesktopBannerView.h"
#include "engine/advertising/ConsentService.h"
#include "engine/advertising/DesktopAdvertising.h"
#include "engine/core/Device.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTexture.h"
#include <atomic>
#include <mutex>

namespace bramble {

// The worker that fetches one banner; the view polls it once a frame.
struct DesktopBannerView::Download {
    BoundedGetCancel cancel;
    // Hands the result over: the worker sets it after writing result, and the view reads result
    // only once it is true, so no lock is needed.
    std::atomic<bool> done{false};
    BoundedGetResult result;
    std::thread worker;

    // The thread captures this, so a Download must keep its address; the view holds it by
    // unique_ptr.
    explicit Download(BoundedGetOptions options) {
        worker = std::thread([this, options = std::move(options)] {
            result = BoundedGet(options, &cancel);
            done = true;
        });
    }
    // The worker writes into this object, so it must have ended before the members go. Cancelling
    // first keeps the join from waiting out the whole request.
    ~Download() {
        cancel.Cancel();
        if (worker.joinable()) worker.join();
    }
};

namespace {
bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// PNG or JPEG by their first bytes and by what the server says they are; nothing else is shown.
bool IsBannerPicture(const std::string& contentType, const std::string& body) {
    // Signature and declared type must agree: PNG bytes sent as image/jpeg are refused. The type
    // is matched as a prefix, so parameters after it do no harm.
    const bool png = body.size() > 8 && StartsWith(body, "\x89PNG\r\n\x1a\n");
    const bool jpeg = body.size() > 3 && StartsWith(body, "\xFF\xD8\xFF");
    return (png && StartsWith(contentType, "image/png")) || (jpeg && StartsWith(contentType, "image/jpeg"));
}
} // namespace

DesktopBannerView::DesktopBannerView(DesktopAdvertising& service, std::string adUnitId, AdSize size,
                                     AdPosition position)
    : service_(&service), adUnitId_(std::move(adUnitId)), size_(size) {
    Device& d = service.device_;
    Device::Scope scope(d);
    GameObject* root = d.CreateObject(kObjectName);
    d.DontDestroyOnLoad(root);
    // Over the game's screens, under a consent form.
    root->AddComponent<Canvas>()->sortOrder = 50;
    GameObject* slot = d.CreateObject("BannerImage", &root->transform());
    auto* rt = slot->AddComponent<RectTransform>();
    // Anchor and pivot share the point: for Bottom both are (0.5, 0), which puts the banner's
    // bottom centre on the screen's bottom centre. Any other position counts as top.
    const Vector2 edge = position == AdPosition::Bottom ? Vector2{0.5f, 0} : Vector2{0.5f, 1};
    rt->AnchorAt(edge);
    rt->pivot = edge;
    // Two reference pixels per banner unit: the standard banner is 640 x 100 on the 1920 x 1080 canvas.
    rt->sizeDelta = {float(size.width) * 2, float(size.height) * 2};
    auto* image = slot->AddComponent<Image>();
    // Hidden until Show puts a picture in; Shown reads this same active flag to tell an empty
    // slot.
    slot->SetActive(false);
    root_ = root;
    image_ = image;
}

DesktopBannerView::~DesktopBannerView() {
    Destroy();
}

// Dropping the old download cancels and joins it, so a view has at most one running and a replaced
// request never reports. With no usable server address, onFailed can run before this returns.
void DesktopBannerView::LoadAd(const AdRequest&) {
    if (destroyed_ || !service_) return;
    download_.reset();
    waiting_ = true;
    Pump();
}

void DesktopBannerView::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    waiting_ = false;
    // Blocks until the worker has ended, so no download outlives the view.
    download_.reset();
    onLoaded = nullptr;
    onFailed = nullptr;
    if (GameObject* g = root_.Get()) g->device().Destroy(g);
}

bool DesktopBannerView::Downloading() const {
    return download_ && !download_->done;
}

std::shared_ptr<UiTexture> DesktopBannerView::Shown() const {
    const Image* image = image_.Get();
    return image && image->gameObject().ActiveSelf() ? image->sprite.texture : nullptr;
}

void DesktopBannerView::Pump() {
    if (destroyed_ || !service_) return;
    if (waiting_) {
        const ConsentService* consent = service_->consent_;
        if (consent && consent->AwaitingChoice()) return;
        // Cleared before Start, which may fail at once and call onFailed; a handler that calls
        // LoadAd again would otherwise have its new request wiped.
        waiting_ = false;
        Start();
    }
    if (download_ && download_->done) {
        // The result is moved out and the slot freed before Finish, because a callback may call
        // LoadAd and store a new download here.
        BoundedGetResult result = std::move(download_->result);
        download_.reset();
        Finish(result);
    }
}

void DesktopBannerView::Start() {
    const DesktopAdvertising::Options& o = service_->options_;
    if (!IsPlainHttpAddress(o.serverAddress)) {
        Fail("no ad server is configured");
        return;
    }
    const ConsentService* consent = service_->consent_;
    // Without a consent service the request is non-personalised. A 320 x 50 unit named "menu" then
    // asks for /banner?unit=menu&w=320&h=50&npa=1.
    const bool personalised = consent && consent->PersonalisedAdsAllowed();
    BoundedGetOptions get;
    get.baseAddress = o.serverAddress;
    get.path = std::string(DesktopAdvertising::kPath) + "?unit=" + EscapeQueryValue(adUnitId_) +
               "&w=" + std::to_string(size_.width) + "&h=" + std::to_string(size_.height) +
               "&npa=" + (personalised ? "0" : "1");
    get.timeout = o.timeout;
    get.maxBodyBytes = o.maxBodyBytes;
    download_ = std::make_unique<Download>(std::move(get));
}

void DesktopBannerView::Finish(const BoundedGetResult& result) {
    if (!result.answered) {
        Fail(result.error);
        return;
    }
    if (!result.Ok()) {
        Fail("the ad server answered status " + std::to_string(result.status));
        return;
    }
    Log& log = service_->device_.GetLog();
    if (!IsBannerPicture(result.contentType, result.body)) {
        // The type is the server's own text, so only its first 64 characters reach the log.
        log.Warning("ads: refused the ad server's answer: not a PNG or JPEG picture (\"" +
                    result.contentType.substr(0, 64) + "\")");
        Fail("the ad server's answer is not a picture");
        return;
    }
    std::string why;
    auto picture = UiTexture::Decode(reinterpret_cast<const unsigned char*>(result.body.data()),
                                     result.body.size(), service_->options_.maxImageSide, &why);
    if (!picture) {
        log.Warning("ads: refused the ad server's picture: " + why);
        Fail("the ad server's picture could not be used");
        return;
    }
    Show(std::move(picture), false);
    if (onLoaded) onLoaded();
}

// A picture already in the slot stays when a refresh fails; onFailed is called in either case.
void DesktopBannerView::Fail(const std::string& message) {
    // The slot is never left empty: the game's own banner stands in.
    if (!Shown()) {
        // The counter belongs to the service, so failing slots take turns: with three files, a
        // count of 4 picks index 1. Unloadable files are skipped, and each is tried at most once,
        // so an empty or wholly broken list leaves the slot hidden.
        const auto& house = service_->options_.houseBanners;
        for (size_t tries = 0; tries < house.size(); ++tries) {
            const auto& path = house[service_->nextHouseBanner_++ % house.size()];
            std::string why;
            if (auto picture = UiTexture::LoadFile(path, &why)) {
                Show(std::move(picture), true);
                break;
            }
            service_->device_.GetLog().Warning("ads: house banner skipped: " + why);
        }
    }
    if (onFailed) onFailed(message);
}

void DesktopBannerView::Show(std::shared_ptr<UiTexture> picture, bool house) {
    Image* image = image_.Get();
    if (!image) return;
    image->sprite = UiSprite{};
    image->sprite.texture = std::move(picture);
    image->color = Color::White();
    image->gameObject().SetActive(true);
    house_ = house;
}

} // namespace bramble
