/*
 * Drives a text field through simulated frames and checks what it stores, shows and reports. The
 * fixture builds a field with a text label and a placeholder label, and records submit and
 * end-of-edit events in two lists. A test gives the field focus by a tap or a direct call, feeds
 * it characters and keys for a frame, then compares the field and the lists with what it expects.
 * Typing counts only while the field has focus.
 */
#include "engine/ui/InputField.h"
#include "UiFixture.h"
#include "engine/ui/Text.h"

namespace bramble::test {
namespace {

class InputFieldTest : public UiFixture {
protected:
    InputFieldTest() {
        ui->SetScreenSize(1280, 720);
        // At 1280x720 a canvas unit is 2/3 of a pixel, so the box covers x 440..840 and y
        // 330..390: a tap at {640, 360} hits it and one at {100, 100} misses.
        Image* box = MakeImage(nullptr, "JoinCode", {0, 0}, {600, 90});
        field = box->gameObject().AddComponent<InputField>();
        auto* shown = MakeRect(&box->transform(), "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        field->textComponent = shown->gameObject().AddComponent<Text>();
        auto* hint = MakeRect(&box->transform(), "Placeholder", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        field->placeholderComponent = hint->gameObject().AddComponent<Text>();
        field->placeholder = "ENTER CODE";
        field->onSubmit.AddListener([this](const std::string& s) { submitted.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });
        Step();
    }
    void Tap(Vector2 at) {
        Press(0, at);
        Step();
        Release(0, at);
        Step();
    }
    // Replaces both the text and the keys, so keys from an earlier call are not pressed again.
    void Type(std::string text, std::vector<UiKey> keys = {}) {
        input.typedText = std::move(text);
        input.keysPressed = std::move(keys);
        Step();
    }

    InputField* field = nullptr;
    std::vector<std::string> submitted, ended;
};

TEST_F(InputFieldTest, TypingNeedsFocusAndKeepsToTheCharacterLimit) {
    field->characterLimit = 6;
    Type("LOST");
    EXPECT_EQ(field->text, "") << "not focused yet";
    Tap({640, 360});
    EXPECT_TRUE(field->IsFocused());
    Type("ab\tc");
    // Three characters are stored by now, so DEF still fits and GHIJ is cut.
    Type("DEFGHIJ");
    EXPECT_EQ(field->text, "abcDEF") << "tab dropped, cut at six";
    Type("", {UiKey::Backspace, UiKey::Backspace});
    // Two characters but five bytes: after abcD they make six characters, which fit, where nine
    // bytes would not.
    Type("é€");
    EXPECT_EQ(field->text, "abcDé€") << "the limit counts characters, not bytes";
    Type("", {UiKey::Backspace});
    EXPECT_EQ(field->text, "abcDé");
    EXPECT_EQ(field->textComponent->text, "abcDé");
    EXPECT_FALSE(field->placeholderComponent->Enabled());
}

TEST_F(InputFieldTest, ReturnSubmitsOnceAndEndsTheEdit) {
    field->Focus();
    // Text and Return arrive in the same frame, so the text must be taken in before the submit for
    // the event to carry it.
    Type("Q7K2ZP", {UiKey::Return});
    EXPECT_EQ(submitted, (std::vector<std::string>{"Q7K2ZP"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"Q7K2ZP"}));
    EXPECT_FALSE(field->IsFocused());
    Type("MORE", {UiKey::Return});
    EXPECT_EQ(field->text, "Q7K2ZP");
    EXPECT_EQ(submitted.size(), 1u);
}

TEST_F(InputFieldTest, TappingElsewhereEndsTheEditWithoutSubmitting) {
    Tap({640, 360});
    Type("hi there");
    Tap({100, 100});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(submitted.empty());
    EXPECT_EQ(ended, (std::vector<std::string>{"hi there"}));
    Type("x");
    EXPECT_EQ(field->text, "hi there");
}

TEST_F(InputFieldTest, ClearingEmptiesTheTextAndBringsBackThePlaceholder) {
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
    field->Focus();
    Type("ABC");
    EXPECT_FALSE(field->placeholderComponent->Enabled());
    field->Clear();
    Step();
    EXPECT_EQ(field->text, "");
    EXPECT_EQ(field->textComponent->text, "");
    EXPECT_TRUE(field->placeholderComponent->Enabled());
    EXPECT_EQ(field->placeholderComponent->text, "ENTER CODE");
    EXPECT_EQ(changes, (std::vector<std::string>{"ABC", ""}));
    field->Clear();
    EXPECT_EQ(changes.size(), 2u) << "clearing an empty field changes nothing";
}

TEST_F(InputFieldTest, HiddenFieldLosesFocus) {
    field->Focus();
    Type("ab");
    // Hiding the field must end the edit like a tap elsewhere, so listeners still receive the
    // typed text.
    field->gameObject().SetActive(false);
    Step();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"ab"}));
}

} // namespace
} // namespace bramble::test
