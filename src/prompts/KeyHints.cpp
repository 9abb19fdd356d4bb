/*
 * Keeps the key hints on screen in step with the key settings and the platform. Each frame OnFrame
 * works out whether a hint should show, takes its text from HintFor, and lets Show apply the
 * difference. Hints need a platform without touch; the interact hint also needs a prompt on
 * screen, and the screenshot hint gives way to the listed panels.
 */
#include "prompts/KeyHints.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/ExactComponent.h"
#include "engine/ui/RectTransform.h"
#include "presentation/GameSettings.h"
#include "prompts/ProximityPrompt.h"
#include <cctype>

namespace bramble {

namespace {

// State and text are written only when they differ, so a steady hint is left untouched. A hidden
// hint keeps its old text until it shows again.
void Show(GameObject* hint, bool shown, const std::string& text) {
    if (!hint) return;
    if (hint->ActiveSelf() != shown) hint->SetActive(shown);
    Text* label = hint->GetComponentInChildren<Text>(true);
    if (shown && label && label->text != text) label->text = text;
}

// Both rectangles from the last layout; a hidden hint keeps the rectangle it had when shown.
bool Covered(GameObject* hint, const std::vector<Ref<GameObject>>& panels) {
    const auto* own = hint ? ExactComponent<RectTransform>(*hint) : nullptr;
    // A hint without a rectangle counts as uncovered, so it stays visible.
    if (!own) return false;
    const UiRect h = own->ScreenRect();
    for (const auto& ref : panels) {
        GameObject* panel = ref.Get();
        if (!panel || !panel->ActiveInHierarchy()) continue;
        const auto* rt = ExactComponent<RectTransform>(*panel);
        if (!rt) continue;
        if (h.Overlaps(rt->ScreenRect())) return true;
    }
    return false;
}

} // namespace

// Escape and Return get fixed labels; other keys show their name in capitals, so a key named Space
// would read SPACE.
std::string KeyHints::HintFor(Device& device, int gameKey) {
    KeyCode key = GameSettings::Of(device).Key(GameKey(gameKey));
    if (key == KeyCode::Escape) return "ESC";
    if (key == KeyCode::Return) return "ENTER";
    std::string name(KeyCodeName(key));
    // The cast is needed because toupper is undefined for negative values other than EOF, and a
    // plain char may be negative.
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void KeyHints::OnFrame() {
    InputModule* input = device().GetModule<InputModule>();
    bool desktop = input && !input->PlatformHasTouch();
    Show(interactHint.Get(), desktop && ProximityPrompt::AnyOnScreen(device()),
         HintFor(device(), int(GameKey::Interact)) + "  INTERACT");
    Show(pauseHint.Get(), desktop, HintFor(device(), int(GameKey::Pause)));
    Show(chatHint.Get(), desktop, HintFor(device(), int(GameKey::Chat)));
    Show(screenshotHint.Get(), desktop && !Covered(screenshotHint.Get(), screenshotGivesWay), HintFor(device(), int(GameKey::Screenshot)) + "  SCREENSHOT");
}

} // namespace bramble
