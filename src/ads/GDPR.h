#pragma once
#include "engine/advertising/ConsentService.h"
#include "engine/core/Component.h"
#include <memory>
#include <string>

namespace bramble {

// The consent flow: update the consent information, load the consent form when there is one,
// and show it while consent is still required.
class GDPR : public Component {
public:
    std::shared_ptr<ConsentForm> _consentForm;
    // The hashed id of the device the debug geography applies to (a setting).
    std::string testDeviceHashedId;
    BRAMBLE_FIELDS(GDPR, testDeviceHashedId)

    void Begin();
    void OnConsentInfoUpdated(ConsentError error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<ConsentForm> consentForm, ConsentError error);
    void OnShowForm(ConsentError error);

private:
    ConsentService* Service() const;
    // Every callback checks this component still exists before it acts.
    std::shared_ptr<GDPR*> self_ = std::make_shared<GDPR*>(this);
};

} // namespace bramble
