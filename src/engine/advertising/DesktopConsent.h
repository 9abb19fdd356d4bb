#pragma once
#include "engine/advertising/ConsentService.h"
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class Device;

// The desktop's consent service. Consent is required where the system locale's region asks for
// it (or on a listed test device with the debug geography set to the EEA); the form is the
// game's own panel. The player's choice and this device's random identifier are kept in their own
// file in the data folder, written atomically; an unreadable file is logged and the player is
// asked again.
class DesktopConsent : public ConsentService {
public:
    enum class Choice { None, Personalised, NonPersonalised };

    DesktopConsent(Device& device, std::filesystem::path file, std::string region);
    ~DesktopConsent() override;

    void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                  std::function<void(ConsentError)> onUpdated) override;
    bool IsConsentFormAvailable() const override;
    ConsentStatus Status() const override;
    void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, ConsentError)> onLoaded) override;
    bool AwaitingChoice() const override;
    bool PersonalisedAdsAllowed() const override;
    void Pump() override;

    Choice StoredChoice() const;
    // The identifier a test-device list names this device by (known after the first update).
    std::string HashedDeviceId() const;
    // The hash of a device identifier as test-device lists hold it.
    static std::string HashDeviceId(const std::string& deviceId);

    // Shared with the forms it hands out, which may outlive it.
    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace bramble
