/*
 * Handles the button actions of the join-code popup: copying the code, shrinking the popup away
 * and switching it off. Closing takes two steps, because the shrink effect is handed the function
 * that switches the popup off instead of it being called here.
 */
#include "multiplayer/JoinCodePopup.h"
#include "engine/core/Device.h"
#include "engine/platform/PlatformModule.h"
#include "engine/ui/Text.h"
#include "presentation/EffectsHandler.h"

namespace bramble {

void JoinCodePopup::CopyCode(Device& device, const std::string& code, Text* clickToCopyText) {
    if (auto* platform = device.GetModule<PlatformModule>())
        platform->SetClipboardText(code);
    else
        device.GetLog().Warning("no clipboard on this device; the join code was not copied");
    // The code is copied even when there is no text to confirm it.
    if (!clickToCopyText) return;
    clickToCopyText->text = "(Copied to clipboard!)";
    EffectsHandler::ScaleUpAndAppear(&clickToCopyText->gameObject());
}

void JoinCodePopup::CloseCodePopup(GameObject* popup, std::function<void()> disable) {
    if (!popup) return;
    EffectsHandler::ScaleDownAndDisappear(popup, std::move(disable));
}

void JoinCodePopup::DisableCodePopup(GameObject* popup) {
    if (popup) popup->SetActive(false);
}

} // namespace bramble
