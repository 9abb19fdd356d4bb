#pragma once
#include "player/ScreenActionTargets.h"
#include "economy/OnlineDateRequest.h"
#include "engine/core/GameObject.h"
#include <memory>
#include <string>

namespace bramble {

class Log;

// The daily shop's new-today badge: shown until the shop is opened on the current UTC day. The
// day comes from the online time service at start (the device clock when it cannot be had) and
// from the device clock at each UTC midnight while the game runs. Local to the device.
class DailyShopHandler : public Component, public DailyShopActions {
public:
    static constexpr const char* kLastCheckKey = "LastShopCheck";
    static constexpr const char* kDefaultTimeService = "http://worldtimeapi.org";

    static DailyShopHandler* Instance();

    Ref<GameObject> notification;
    UtcDate::TimePoint nextRefresh{};
    float countdownUpdateTimer = 0;
    bool shopRefreshed = false;
    // The time service's base address (the "timeServiceAddress" setting).
    std::string timeServiceAddress = kDefaultTimeService;
    BRAMBLE_FIELDS(DailyShopHandler, notification, countdownUpdateTimer, shopRefreshed, timeServiceAddress)

    // Test seams for the request's timings.
    OnlineDateRequest::Options requestOptions;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

    // Starts the online date request; its answer is applied on a later frame.
    void InitializeDailyShop();
    void OnPlayerCheckShop() override;
    void CheckNotificationStatus(UtcDate::TimePoint currentDate);
    void UpdateNextRefresh(UtcDate::TimePoint currentDate);
    void RefreshShop();
    void UpdateShopCountdown();

    bool BadgeShown() const { return badgeShown_; }
    bool Initialized() const { return initialized_; }
    bool RequestRunning() const { return request_ != nullptr; }

    // "timeServiceAddress" from the settings file's text; the default (logged) when missing or bad.
    static std::string ParseTimeServiceAddress(const std::string& json, Log& log);
    static std::string LoadTimeServiceAddress(Log& log);

private:
    void BindBadge();
    void ShowBadge(bool shown);
    void FinishRequest();

    std::unique_ptr<OnlineDateRequest> request_;
    bool badgeShown_ = false;
    bool initialized_ = false;
};

} // namespace bramble
