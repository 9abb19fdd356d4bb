/*
 * Decides whether the daily shop's badge is shown by comparing the stored day of the last shop
 * visit with the current UTC day. At start a background request asks for the date, and the frame
 * update polls it until it is done, falling back on the device clock if no date came. From then on
 * a check about once a second looks for the next UTC midnight and decides the badge again. The
 * wanted badge state is kept apart from the widget, so it can be decided before the player's
 * screen exists.
 */
#include "economy/DailyShopHandler.h"
#include "player/DailyShopScreen.h"
#include "engine/core/Device.h"
#include "engine/platform/ContentFolder.h"
#include "engine/storage/FileIO.h"
#include "player/PlayerHandler.h"
#include <nlohmann/json.hpp>

namespace bramble {

DailyShopHandler* DailyShopHandler::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<DailyShopHandler>() : nullptr;
}

void DailyShopHandler::OnCreate() {
    DailyShopHandler* current = device().GetInstance<DailyShopHandler>();
    if (current && current != this) {
        device().Destroy(&gameObject());
        return;
    }
    device().SetInstance<DailyShopHandler>(this);
    device().SetInstance<DailyShopActions>(this);
}

void DailyShopHandler::OnDestroy() {
    // Destroying the request cancels it and joins its worker thread, so no worker outlives this
    // component.
    request_.reset();
    device().ClearInstance<DailyShopHandler>(this);
    device().ClearInstance<DailyShopActions>(this);
}

void DailyShopHandler::OnFirstFrame() {
    BindBadge();
    InitializeDailyShop();
}

void DailyShopHandler::InitializeDailyShop() {
    OnlineDateRequest::Options options = requestOptions;
    options.baseAddress = timeServiceAddress;
    OnlineDateRequest::Bounds bounds;
    bounds.deviceNow = device().UtcNow();
    Preferences& prefs = device().Prefs();
    // The day of the last visit becomes a lower bound that the online answer is checked against.
    if (prefs.HasKey(kLastCheckKey)) bounds.lastShopCheck = UtcDate::ParseDayKey(prefs.GetString(kLastCheckKey));
    if (!OnlineDateRequest::ValidBaseAddress(options.baseAddress)) {
        device().GetLog().Warning("daily shop: the time service address is not a plain http address; "
                                  "the device clock decides");
        // No request is started for such an address; the device clock settles the badge at once,
        // and the handler counts as initialized.
        UpdateNextRefresh(device().UtcNow());
        CheckNotificationStatus(device().UtcNow());
        initialized_ = true;
        return;
    }
    request_ = std::make_unique<OnlineDateRequest>(std::move(options), bounds);
}

void DailyShopHandler::FinishRequest() {
    for (auto& line : request_->TakeLogLines())
        device().GetLog().Info(line);
    if (!request_->Done()) return;
    std::optional<UtcDate::TimePoint> online = request_->Result();
    // The result has been copied out by now. The worker sets its done flag as its last step, so
    // the join in the destructor has next to nothing to wait for.
    request_.reset();
    UtcDate::TimePoint d = online ? *online : device().UtcNow();
    UpdateNextRefresh(d);
    CheckNotificationStatus(d);
    initialized_ = true;
}

void DailyShopHandler::OnFrame() {
    if (!notification) BindBadge();
    if (request_) FinishRequest();
    // Real time: the timer keeps counting while the game's time scale is 0.
    countdownUpdateTimer += device().GetTime().unscaledDeltaTime;
    // Limits the midnight check to about once per second of real time, not once per frame.
    if (countdownUpdateTimer >= 1.0f) {
        UpdateShopCountdown();
        countdownUpdateTimer = 0;
    }
}

void DailyShopHandler::UpdateNextRefresh(UtcDate::TimePoint currentDate) {
    nextRefresh = UtcDate::NextMidnight(currentDate);
    shopRefreshed = false;
}

// The day keys are compared as text for equality only, so the badge shows for any stored day other
// than the given one, and also when no visit was ever stored.
void DailyShopHandler::CheckNotificationStatus(UtcDate::TimePoint currentDate) {
    Preferences& prefs = device().Prefs();
    ShowBadge(!prefs.HasKey(kLastCheckKey) || prefs.GetString(kLastCheckKey) != UtcDate::DayKey(currentDate));
}

void DailyShopHandler::OnPlayerCheckShop() {
    ShowBadge(false);
    Preferences& prefs = device().Prefs();
    prefs.SetString(kLastCheckKey, UtcDate::DayKey(device().UtcNow()));
    prefs.Flush();
}

void DailyShopHandler::RefreshShop() {
    CheckNotificationStatus(device().UtcNow());
}

// Until the online date arrives, nextRefresh may still hold its default, the clock's epoch. The
// first tick then counts as due and sets the badge from the device clock; FinishRequest decides it
// again later.
void DailyShopHandler::UpdateShopCountdown() {
    UtcDate::TimePoint now = device().UtcNow();
    if (nextRefresh - now <= UtcDate::TimePoint::duration::zero() && !shopRefreshed) {
        RefreshShop();
        shopRefreshed = true;
        // Moving nextRefresh to the coming midnight is what keeps the next tick from refreshing
        // again.
        UpdateNextRefresh(now);
    }
}

// OnFrame repeats this until the widget is found. The widget then takes over badgeShown_, which
// may have been decided earlier.
void DailyShopHandler::BindBadge() {
    PlayerHandler* player = PlayerHandler::Instance();
    DailyShopScreen* screen = player ? player->GetComponent<DailyShopScreen>() : nullptr;
    if (!screen || !screen->DailyShopNotification) return;
    notification = screen->DailyShopNotification;
    notification->SetActive(badgeShown_);
}

void DailyShopHandler::ShowBadge(bool shown) {
    badgeShown_ = shown;
    if (notification) notification->SetActive(shown);
}

std::string DailyShopHandler::ParseTimeServiceAddress(const std::string& json, Log& log) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which fails
    // the is_object test and leads to the default address.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("timeServiceAddress")) {
        log.Warning("settings: no \"timeServiceAddress\" in settings.json; using " + std::string(kDefaultTimeService));
        return kDefaultTimeService;
    }
    const auto& v = parsed["timeServiceAddress"];
    // The type is tested first because get<std::string>() throws on a value that is not a string.
    if (!v.is_string() || !OnlineDateRequest::ValidBaseAddress(v.get<std::string>())) {
        log.Warning("settings: \"timeServiceAddress\" must be a plain http address without a path; using " +
                    std::string(kDefaultTimeService));
        return kDefaultTimeService;
    }
    return v.get<std::string>();
}

std::string DailyShopHandler::LoadTimeServiceAddress(Log& log) {
    std::optional<std::string> text = FileIO::ReadAll(ContentFile("settings.json"), size_t(1) << 20);
    if (!text) {
        log.Warning("settings: settings.json not found; the daily shop asks " + std::string(kDefaultTimeService));
        return kDefaultTimeService;
    }
    return ParseTimeServiceAddress(*text, log);
}

} // namespace bramble
