/*
 * Asks the player about personalised ads in a panel with two buttons and turns a press into a
 * recorded choice. Show builds the panel and keeps the caller's callback; a button leads to
 * Answer, which hands the choice to the shared core, removes the panel and queues the callback.
 * The core can outlive the service, so Show and Answer check its alive flag before they use its
 * device.
 */
#include "engine/advertising/DesktopConsentForm.h"
#include "engine/advertising/DesktopConsentCore.h"
#include "engine/core/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"

namespace bramble {

namespace {
const Color kPanel{0.13f, 0.2f, 0.3f, 1};
const Color kHint{0.82f, 0.88f, 0.94f, 1};
const Color kAccept{0.3f, 0.72f, 0.36f, 1};
const Color kDecline{0.45f, 0.5f, 0.58f, 1};
} // namespace

DesktopConsentForm::DesktopConsentForm(std::shared_ptr<DesktopConsent::Core> core) : core_(std::move(core)) {}

// A form dropped while its panel is up takes the panel with it; the stored callback is then never
// called.
DesktopConsentForm::~DesktopConsentForm() {
    if (GameObject* g = shown_.Get()) g->device().Destroy(g);
}

void DesktopConsentForm::Show(std::function<void(ConsentError)> onDismissed) {
    if (!core_->alive) {
        if (onDismissed) onDismissed("the consent service has closed");
        return;
    }
    // A second Show leaves the open panel and the first caller's callback as they are; only the
    // new caller gets the error, through the queue.
    if (shown_) {
        core_->Queue([onDismissed] {
            if (onDismissed) onDismissed("the consent form is already shown");
        });
        return;
    }
    onDismissed_ = std::move(onDismissed);
    Device& d = core_->device;
    Device::Scope scope(d);
    GameObject* root = d.CreateObject(kObjectName);
    d.DontDestroyOnLoad(root);
    // Above every game screen, and the dimmed backdrop takes every press meant for the game.
    root->AddComponent<Canvas>()->sortOrder = 100;
    Image* dim = UiBuild::Box(d, &root->transform(), "Backdrop", {0, 0}, {0, 0}, {0, 0, 0, 0.55f}, false);
    dim->gameObject().GetComponent<RectTransform>()->Stretch();
    Image* panel = UiBuild::Box(d, &root->transform(), "Panel", {0, 0}, {1100, 640}, kPanel);
    Transform* p = &panel->transform();
    UiBuild::Label(d, p, "Title", "YOUR PRIVACY", {0, 240}, {1000, 80}, 60, Color::White());
    UiBuild::Label(d, p, "Body",
                   "The game shows a banner ad at the bottom of the screen. May the ads "
                   "be chosen for you, using an identifier of this device?\n"
                   "If you say no, you still see ads, just not personalised ones.",
                   {0, 60}, {980, 240}, 34, kHint, UiFontStyle::Regular);
    // The buttons hold the form weakly: a strong pointer would let the panel keep its form alive,
    // and the destructor that removes the panel could not run. A press after the form is gone does
    // nothing.
    std::weak_ptr<DesktopConsentForm> self = weak_from_this();
    auto answer = [self](DesktopConsent::Choice c) {
        return [self, c] {
            if (auto form = self.lock()) form->Answer(c);
        };
    };
    UiBuild::BigButton(d, p, "AcceptButton", "YES, PERSONALISE", {-265, -190}, kAccept,
                       answer(DesktopConsent::Choice::Personalised), {510, 110});
    UiBuild::BigButton(d, p, "DeclineButton", "NO, THANKS", {265, -190}, kDecline,
                       answer(DesktopConsent::Choice::NonPersonalised), {510, 110});
    shown_ = root;
}

void DesktopConsentForm::Answer(DesktopConsent::Choice choice) {
    // The first answer clears shown_, so a second press records nothing and queues no second
    // dismissal.
    if (!shown_ || !core_->alive) return;
    core_->Record(choice);
    core_->device.Destroy(shown_.Get());
    shown_ = Ref<GameObject>();
    // Keep this form alive until its dismissal has been told, however its holder reacts.
    core_->Queue([self = shared_from_this(), done = std::move(onDismissed_)] {
        if (done) done(std::nullopt);
    });
}

} // namespace bramble
