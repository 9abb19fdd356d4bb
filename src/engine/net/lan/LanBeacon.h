#pragma once
#include "engine/net/lan/LanAnnouncement.h"
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bramble {

// The port and IPv6 link-local group announcements go to. Clear of the relay's default port and
// the one after it, where a relay on the default port takes its forwarded datagrams.
inline constexpr uint16_t kLanDiscoveryPort = 47820;
inline constexpr const char* kLanDiscoveryGroup = "ff02::4c41:4e47";

// Sends an announcement a few times a second while started: IPv4 broadcast on every interface
// that has a broadcast address (and 255.255.255.255), and the IPv6 link-local group on every
// multicast interface. Stepped from the main thread; never blocks.
class LanBeacon {
public:
    struct Options {
        uint16_t port = kLanDiscoveryPort;
        std::chrono::milliseconds interval{250};
        // More IPv4 addresses to send to (a loopback broadcast address in tests).
        std::vector<std::string> extraTargets;
    };
    LanBeacon();
    explicit LanBeacon(Options options);
    ~LanBeacon();
    LanBeacon(const LanBeacon&) = delete;
    LanBeacon& operator=(const LanBeacon&) = delete;

    // Opens the sockets; false with a reason when neither IPv4 nor IPv6 can send.
    bool Start(const LanAnnouncement& announcement, std::string& error);
    void Stop();
    bool Running() const { return v4_ >= 0 || v6_ >= 0; }
    void Step(std::chrono::steady_clock::time_point now);
    int Sent() const { return sent_; }

private:
    void RefreshTargets();

    Options options_;
    int v4_ = -1, v6_ = -1;
    std::vector<uint8_t> datagram_;
    std::vector<uint32_t> v4Targets_; // network order
    std::vector<unsigned> v6Interfaces_;
    std::chrono::steady_clock::time_point next_{}, nextRefresh_{};
    int sent_ = 0;
};

} // namespace bramble
