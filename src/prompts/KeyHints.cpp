#include "prompts/KeyHints.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/input/KeyCode.h"
#include "presentation/GameSettings.h"
#include "prompts/ProximityPrompt.h"
#include <cctype>

namespace bramble {

namespace {

void Show(GameObject* hint, bool shown, const std::string& text) {
    if (!hint) return;
    if (hint->ActiveSelf() != shown) hint->SetActive(shown);
    Text* label = hint->GetComponentInChildren<Text>(true);
    if (shown && label && label->text != text) label->text = text;
}

bool PromptOnScreen(Device& d) {
    for (ProximityPrompt* prompt : ProximityPrompt::WithPanel(d)) {
        GameObject* panel = prompt->instantiatedPanel.Get();
        if (panel && !prompt->isHidden && panel->ActiveInHierarchy()) return true;
    }
    return false;
}

} // namespace

std::string KeyHints::HintFor(Device& device, int gameKey) {
    KeyCode key = GameSettings::Of(device).Key(GameKey(gameKey));
    if (key == KeyCode::Escape) return "ESC";
    if (key == KeyCode::Return) return "ENTER";
    std::string name(KeyCodeName(key));
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void KeyHints::OnFrame() {
    InputModule* input = device().GetModule<InputModule>();
    bool desktop = input && !input->PlatformHasTouch();
    Show(interactHint.Get(), desktop && PromptOnScreen(device()),
         HintFor(device(), int(GameKey::Interact)) + "  INTERACT");
    Show(pauseHint.Get(), desktop, HintFor(device(), int(GameKey::Pause)));
    Show(chatHint.Get(), desktop, HintFor(device(), int(GameKey::Chat)));
    Show(screenshotHint.Get(), desktop, HintFor(device(), int(GameKey::Screenshot)) + "  SCREENSHOT");
}

} // namespace bramble
