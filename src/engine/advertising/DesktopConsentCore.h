#pragma once
#include "engine/advertising/DesktopConsent.h"
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bramble {

// What the desktop consent service and its forms share.
struct DesktopConsent::Core {
    Core(Device& d, std::filesystem::path f, std::string r)
        : device(d), file(std::move(f)), region(std::move(r)) {}

    Device& device;
    std::filesystem::path file;
    std::string region;
    bool alive = true;
    bool read = false;
    bool required = false;
    bool underAge = false;
    bool pendingUpdate = false;
    ConsentStatus status = ConsentStatus::Unknown;
    std::string deviceId;
    Choice choice = Choice::None;
    std::vector<std::function<void()>> queued;

    void Queue(std::function<void()> f);
    void Read();
    bool Write(std::string* error);
    // The player's answer: stored at once; consent counts as obtained where it was required.
    void Record(Choice c);
};

} // namespace bramble
