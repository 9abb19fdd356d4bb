/*
 * Shows the host's join code in the popup and the pause menu, and copies it to the clipboard on
 * request. Both copy buttons share Copy and differ only in the hint line they change. Closing the
 * popup is animated first, and the object is deactivated when the animation reports its end.
 */
#include "player/JoinCodeScreen.h"
#include "engine/core/Device.h"
#include "engine/platform/PlatformModule.h"
#include "presentation/EffectsHandler.h"

namespace bramble {

void JoinCodeScreen::ShowHostCode(const std::string& code) {
    if (MultiplayerCodePopup) MultiplayerCodePopup->SetActive(true);
    if (MultiplayerCodeDisplay) MultiplayerCodeDisplay->text = code;
    if (MultiplayerCodeDisplay2) MultiplayerCodeDisplay2->text = code;
    if (PauseMenuCodeDisplay) PauseMenuCodeDisplay->SetActive(true);
}

void JoinCodeScreen::Copy(const std::string& code, Text* hint) {
    if (auto* platform = device().GetModule<PlatformModule>())
        platform->SetClipboardText(code);
    else
        device().GetLog().Warning("no clipboard on this device; the join code was not copied");
    // The hint is optional; the code has been handed to the clipboard before this check.
    if (!hint) return;
    hint->text = kCopied;
    EffectsHandler::ScaleUpAndAppear(&hint->gameObject());
}

void JoinCodeScreen::CopyCode(const std::string& code) {
    Copy(code, ClickToCopyText.Get());
}

void JoinCodeScreen::CopyCode2(const std::string& code) {
    Copy(code, ClickToCopyText2.Get());
}

void JoinCodeScreen::CloseCodePopup() {
    GameObject* popup = MultiplayerCodePopup.Get();
    if (!popup) return;
    // The callback runs later, so it holds a Ref and checks it in case this screen is gone by
    // then.
    Ref<JoinCodeScreen> self(this);
    EffectsHandler::ScaleDownAndDisappear(popup, [self] {
        if (JoinCodeScreen* s = self.Get()) s->DisableCodePopup();
    });
}

void JoinCodeScreen::DisableCodePopup() {
    if (MultiplayerCodePopup) MultiplayerCodePopup->SetActive(false);
}

void JoinCodeScreen::ResetPauseCopyHint() {
    if (ClickToCopyText2) ClickToCopyText2->text = kClickToCopy;
}

} // namespace bramble
