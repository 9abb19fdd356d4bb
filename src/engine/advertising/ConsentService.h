#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

// Nothing on success, else what went wrong.
using ConsentError = std::optional<std::string>;

// For testing on a known device: where the consent service pretends the device is.
enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    // The hashed identifiers of the devices the debug geography applies to.
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings debugSettings;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    // Shows the form; the callback runs on the main thread when the player closes it.
    virtual void Show(std::function<void(ConsentError)> onDismissed) = 0;
};

// The platform's consent service. Callbacks run on the main thread, during a later frame.
class ConsentService {
public:
    virtual ~ConsentService() = default;
    virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                          std::function<void(ConsentError)> onUpdated) = 0;
    virtual bool IsConsentFormAvailable() const = 0;
    virtual ConsentStatus Status() const = 0;
    virtual void
    LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, ConsentError)> onLoaded) = 0;

    // What the advertising service asks before each request: whether to wait (consent is
    // required and not given yet), and whether the ad may be personalised.
    virtual bool AwaitingChoice() const = 0;
    virtual bool PersonalisedAdsAllowed() const = 0;
    virtual void Pump() = 0;
};

} // namespace bramble
