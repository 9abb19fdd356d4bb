#pragma once
#include "engine/net/lan/LanBeacon.h"
#include "engine/net/lan/LanListener.h"
#include "multiplayer/RelayMultiplayerServices.h"
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

// Hosting and joining as through the relay, plus games on the local network without internet:
// a host running its own relay announces its code there while it hosts; a visitor who types a
// code first listens briefly for it and, when one host answers, asks that host's relay; otherwise
// the configured relay as before. Two hosts heard with one code are refused.
class LanMultiplayerServices : public RelayMultiplayerServices {
public:
    static constexpr const char* kTwoHostsMessage = "TWO GAMES NEARBY USE THIS CODE";
    static constexpr const char* kNameKey = "PlayerName";

    struct Options {
        LanListener::Options listen;
        LanBeacon::Options beacon;
        std::chrono::milliseconds listenFor{1200};
    };

    LanMultiplayerServices(OnlineServices& online, Device& device);
    LanMultiplayerServices(OnlineServices& online, Device& device, Options options);

    void CreateAllocation(int maxConnections, ServiceContinuation done) override;
    void JoinAllocation(const std::string& code, ServiceContinuation done) override;

    // The games heard lately (opens the listener the first time).
    std::vector<LanGame> NearbyGames();
    bool Announcing() const { return beacon_.Running(); }
    void StopAnnouncing();

    int Order() const override { return -90; } // after the online services' poll
    void OnFrameStart(Device& device) override;
    void OnShutdown(Device&) override;

    // The name a host shows in the list: the "PlayerName" preference, else the machine's name.
    std::string HostName() const;

    // What a join does with the games heard for its code: join the one hosting through its IPv4
    // sender (one host is often heard over IPv6 too), refuse a code several hostings announce, or
    // ask the configured relay.
    struct JoinChoice {
        enum class Kind { Join, TwoHosts, AskRelay };
        Kind kind = Kind::AskRelay;
        const LanGame* game = nullptr; // Join
        size_t hosts = 0;              // hostings heard
    };
    static JoinChoice Choose(const std::vector<LanGame>& heard);

private:
    using SteadyClock = std::chrono::steady_clock;
    struct PendingJoin {
        std::string code;
        SteadyClock::time_point deadline;
        ServiceContinuation done;
    };
    bool EnsureListening();
    void FinishJoin(PendingJoin join);
    bool StillHosting() const;

    OnlineServices& online_;
    Device& device_;
    Options options_;
    LanBeacon beacon_;
    LanListener listener_;
    bool listenFailed_ = false;
    SteadyClock::time_point listeningSince_{};
    std::optional<PendingJoin> pending_;
    SteadyClock::time_point announceGrace_{};
};

} // namespace bramble
