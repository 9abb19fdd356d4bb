#pragma once
#include "engine/advertising/DesktopConsent.h"
#include "engine/core/Object.h"
#include <memory>

namespace bramble {

class GameObject;

// The consent form: a panel over the whole screen that asks whether ads may be personalised.
// Either answer is stored by the consent service and closes the form.
class DesktopConsentForm : public ConsentForm, public std::enable_shared_from_this<DesktopConsentForm> {
public:
    explicit DesktopConsentForm(std::shared_ptr<DesktopConsent::Core> core);
    ~DesktopConsentForm() override;
    void Show(std::function<void(ConsentError)> onDismissed) override;

    static constexpr const char* kObjectName = "ConsentForm";

private:
    void Answer(DesktopConsent::Choice choice);

    std::shared_ptr<DesktopConsent::Core> core_;
    Ref<GameObject> shown_;
    std::function<void(ConsentError)> onDismissed_;
};

} // namespace bramble
