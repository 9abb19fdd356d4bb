/*
 * Turns a key press into a click on the closest prompt button. It acts only on the object whose
 * PlayerHandler is the current Instance, so other players' copies ignore the key.
 */
#include "prompts/InteractKey.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiModule.h"
#include "player/PlayerHandler.h"
#include "presentation/GameSettings.h"
#include "prompts/ProximityPrompt.h"
#include <limits>

namespace bramble {

void InteractKey::OnFrame() {
    InputModule* input = device().GetModule<InputModule>();
    PlayerHandler* player = GetComponent<PlayerHandler>();
    if (!input || !player || player != PlayerHandler::Instance()) return;
    if (!input->GetKeyDown(GameSettings::Of(device()).Key(GameKey::Interact))) return;
    // While a text field has the focus, the key belongs to the typed text.
    if (auto* ui = device().GetModule<UiModule>(); ui && ui->FocusedField()) return;
    Vector3 at = transform().Position();
    Button* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (ProximityPrompt* prompt : ProximityPrompt::WithPanel(device())) {
        if (!prompt->PanelOnScreen()) continue;
        Button* button = prompt->instantiatedPanel->GetComponentInChildren<Button>();
        if (!button) continue;
        // Squared distances sort like real ones, so no root is needed: 3 and 4 units compare as 9
        // and 16. On a tie the first prompt found stays.
        float d = (prompt->transform().Position() - at).SqrMagnitude();
        if (d < best) {
            best = d;
            nearest = button;
        }
    }
    if (nearest) nearest->HandleClick();
}

} // namespace bramble
