#pragma once
#include "engine/core/DeviceModule.h"
#include <chrono>
#include <string>

namespace bramble {

// Presses the menu's buttons for a scripted run: --single starts a single-player game, --host
// hosts and prints "JOIN CODE: XXXXXX", --join CODE joins, --chat TEXT says one line, --meteor
// calls the altar's meteor down as an offering does (where this device owns the world). Each happens
// once per run. The line waits until the player's role has arrived and, on the host, the planned
// number of visitors is there and nobody has come for a few seconds, so that visitors started
// together all see it. A headless
// network run is paced to 60 frames a second of real time, so its game time keeps step with its peers.
class CommandLinePlay : public DeviceModule {
public:
    struct Plan {
        bool single = false;
        bool host = false;
        bool join = false;
        std::string code;
        bool chat = false;
        std::string chatText;
        bool meteor = false;
        size_t chatVisitors = 1; // the host's line waits for this many visitors
        int cutLinkSeconds = 0;  // what CutLink drops the network game's traffic for
    };
    static constexpr double kChatDelaySeconds = 2;
    explicit CommandLinePlay(Plan plan) : plan_(std::move(plan)) {}

    int Order() const override { return 200; }
    void OnFrameEnd(Device& device) override;

    bool Started() const { return started_; }
    bool ChatSent() const { return chatSent_; }
    // Drops everything the network game sends and receives for the planned time, as a device
    // whose network goes away does (to try the reconnect window).
    void CutLink(Device& device);

private:
    Plan plan_;
    bool started_ = false;
    bool chatSent_ = false;
    bool meteorCalled_ = false;
    std::chrono::steady_clock::time_point nextFrame_{};
    double chatReadyAt_ = -1;
    size_t chatPresent_ = 0;
};

} // namespace bramble
