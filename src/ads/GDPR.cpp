/*
 * Drives consent as a chain of callbacks: the information update leads to loading a form, loading
 * to showing it, and dismissal back to loading. The chain ends on an error, when the update finds
 * no form available, or when a form has loaded but the status is not Required. The callbacks hold
 * a weak pointer to self_, which dies with the component, so a late answer does nothing.
 */
#include "ads/GDPR.h"
#include "engine/advertising/AdServices.h"
#include "engine/core/Device.h"

namespace bramble {

ConsentService* GDPR::Service() const {
    auto* services = device().GetModule<AdServices>();
    return services ? &services->Consent() : nullptr;
}

// Reads testDeviceHashedId, so the caller has to set that field first.
void GDPR::Begin() {
    ConsentService* consent = Service();
    if (!consent) {
        device().GetLog().Info("consent: no consent service on this device");
        return;
    }
    ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    request.debugSettings.debugGeography = DebugGeography::EEA;
    request.debugSettings.testDeviceHashedIds = {testDeviceHashedId};
    std::weak_ptr<GDPR*> self = self_;
    consent->RequestConsentInfoUpdate(request, [self](ConsentError error) {
        if (auto me = self.lock()) (*me)->OnConsentInfoUpdated(std::move(error));
    });
}

void GDPR::OnConsentInfoUpdated(ConsentError error) {
    if (error) {
        device().GetLog().Error("consent: " + *error);
        return;
    }
    ConsentService* consent = Service();
    if (consent && consent->IsConsentFormAvailable()) LoadConsentForm();
}

void GDPR::LoadConsentForm() {
    ConsentService* consent = Service();
    if (!consent) return;
    std::weak_ptr<GDPR*> self = self_;
    consent->LoadConsentForm([self](std::shared_ptr<ConsentForm> form, ConsentError error) {
        if (auto me = self.lock()) (*me)->OnLoadConsentForm(std::move(form), std::move(error));
    });
}

void GDPR::OnLoadConsentForm(std::shared_ptr<ConsentForm> consentForm, ConsentError error) {
    if (error) {
        device().GetLog().Error("consent: " + *error);
        return;
    }
    // The member keeps the form alive after this method returns; the next load replaces it.
    _consentForm = std::move(consentForm);
    ConsentService* consent = Service();
    // A form can load although consent is already settled; only the Required status puts it on
    // screen.
    if (!_consentForm || !consent || consent->Status() != ConsentStatus::Required) return;
    std::weak_ptr<GDPR*> self = self_;
    _consentForm->Show([self](ConsentError dismissed) {
        if (auto me = self.lock()) (*me)->OnShowForm(std::move(dismissed));
    });
}

void GDPR::OnShowForm(ConsentError error) {
    if (error) {
        device().GetLog().Error("consent: " + *error);
        return;
    }
    // Shown once more only if consent is still required.
    LoadConsentForm();
}

} // namespace bramble
