/*
 * Keeps the text of an entry field and its two display components in step. Clicks ask the UI
 * module for focus, and HandleTyping turns typed text and keys into edits. Those go through
 * SetText, which applies the limit, updates the display and reports real changes.
 */
#include "engine/ui/InputField.h"
#include "engine/core/Device.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/Utf8.h"

namespace bramble {

// Filters and cuts by whole code points, so a multi-byte character is never split. Dropped control
// characters do not count: with a limit of 3, "a", a tab and "bcd" give "abc".
std::string InputField::Limited(std::string value) const {
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < value.size();) {
        uint32_t cp = Utf8::Next(value, i);
        if (cp < 0x20 || cp == 0x7F) continue;
        if (characterLimit > 0 && count >= size_t(characterLimit)) break;
        Utf8::Append(out, cp);
        ++count;
    }
    return out;
}

void InputField::SetText(std::string value) {
    std::string limited = Limited(std::move(value));
    // Typing into a full field changes nothing and so raises no event.
    if (limited == text) return;
    text = std::move(limited);
    ShowText();
    onValueChanged.Invoke(text);
}

void InputField::SetTextWithoutNotify(std::string value) {
    text = Limited(std::move(value));
    ShowText();
}

void InputField::Focus() {
    if (auto* ui = device().GetModule<UiModule>()) ui->SetFocus(this);
}

void InputField::Unfocus() {
    if (IsFocused()) device().GetModule<UiModule>()->SetFocus(nullptr);
}

bool InputField::IsFocused() const {
    auto* ui = device().GetModule<UiModule>();
    return ui && ui->FocusedField() == this;
}

void InputField::HandleClick() {
    if (interactable && IsActiveAndEnabled()) Focus();
}

void InputField::OnDisable() {
    Unfocus();
}

void InputField::HandleFocusLost() {
    onEndEdit.Invoke(text);
}

void InputField::HandleTyping(const UiInputFrame& input) {
    // Typed text goes in before the keys, so a Backspace in the same frame removes its last
    // character.
    if (!input.typedText.empty()) SetText(text + input.typedText);
    for (UiKey key : input.keysPressed) {
        switch (key) {
        case UiKey::Backspace: {
            // Edited as a copy, because SetText compares against the current text to detect a
            // change.
            std::string shorter = text;
            if (Utf8::PopBack(shorter)) SetText(shorter);
            break;
        }
        case UiKey::Return:
        case UiKey::KeypadEnter: {
            // A copy, so both events get the submitted value even if a handler clears the field.
            std::string submitted = text;
            auto* ui = device().GetModule<UiModule>();
            // Leave focus first so that a submit handler may focus another field.
            if (ui) ui->SetFocus(nullptr, false);
            onSubmit.Invoke(submitted);
            onEndEdit.Invoke(submitted);
            return;
        }
        case UiKey::Escape:
            Unfocus();
            return;
        case UiKey::Delete:
            break;
        }
    }
}

void InputField::ShowText() {
    if (Text* t = textComponent.Get()) t->text = text;
    if (Text* p = placeholderComponent.Get()) {
        if (!placeholder.empty()) p->text = placeholder;
        p->SetEnabled(text.empty());
    }
}

} // namespace bramble
