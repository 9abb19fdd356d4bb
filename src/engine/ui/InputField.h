#pragma once
#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include <string>

namespace bramble {

// A one-line text entry. A tap focuses it; while focused it takes the typed text (control
// characters dropped, at most characterLimit code points, 0 for no limit), Backspace removes the
// last character, Return submits (onSubmit, then onEndEdit) and ends editing. Tapping elsewhere or
// Escape ends editing with onEndEdit only. The text shows in `textComponent`; the placeholder
// shows in `placeholderComponent` while the text is empty.
class InputField : public Selectable {
public:
    std::string text;
    std::string placeholder;
    int characterLimit = 0;
    Ref<Text> textComponent;
    Ref<Text> placeholderComponent;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onSubmit;
    UiEvent<const std::string&> onEndEdit;
    BRAMBLE_FIELDS(InputField, interactable, text, placeholder, characterLimit)

    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);
    void Clear() { SetText(""); }

    void Focus();
    void Unfocus();
    bool IsFocused() const;

    // Called by the canvas module for the focused field.
    void HandleTyping(const UiInputFrame& input);
    // Called by the canvas module when focus moves away.
    void HandleFocusLost();

    void HandleClick() override;
    void OnFirstFrame() override { ShowText(); }
    void OnLateTick() override { ShowText(); }
    void OnDisable() override;

private:
    std::string Limited(std::string value) const;
    void ShowText();
};

} // namespace bramble
