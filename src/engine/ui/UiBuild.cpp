/*
 * Builds canvas elements as child objects with their components already set up. Rect makes the
 * placed object, Box and Label add a graphic to it, and BigButton and Field combine those with an
 * input component on the box's own object. The returned pointer is the outermost element's main
 * component, through which callers adjust the rest.
 */
#include "engine/ui/UiBuild.h"
#include "engine/core/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PanelSprite.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bramble::UiBuild {

// Anchors and pivot keep their centred defaults, so position runs from the parent's centre to this
// element's centre.
RectTransform* Rect(Device& d, Transform* parent, const std::string& name, Vector2 position, Vector2 size) {
    auto* rt = d.CreateObject(name, parent)->AddComponent<RectTransform>();
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

RectTransform* Panel(Device& d, Transform* parent, const std::string& name) {
    auto* rt = d.CreateObject(name, parent)->AddComponent<RectTransform>();
    rt->Stretch();
    return rt;
}

Image* Box(Device& d, Transform* parent, const std::string& name, Vector2 position, Vector2 size, Color color,
           bool rounded) {
    auto* img = Rect(d, parent, name, position, size)->gameObject().AddComponent<Image>();
    img->color = color;
    if (rounded) img->sprite = PanelSprite::Rounded();
    return img;
}

Text* Label(Device& d, Transform* parent, const std::string& name, const std::string& text, Vector2 position,
            Vector2 size, int fontSize, Color color, UiFontStyle style) {
    auto* t = Rect(d, parent, name, position, size)->gameObject().AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = TextAlignment::MiddleCenter;
    t->fontStyle = style;
    // Keeps the label from taking the press meant for the button or field beneath it.
    t->raycastTarget = false;
    return t;
}

Button* BigButton(Device& d, Transform* parent, const std::string& name, const std::string& caption,
                  Vector2 position, Color color, std::function<void()> onClick, Vector2 size) {
    Image* face = Box(d, parent, name, position, size, color);
    Text* label = Label(d, &face->transform(), "Text", caption, {0, 0}, size, 44, Color::White());
    // Stretching replaces the position and size just given, so the caption follows the face if
    // that is resized later.
    label->gameObject().GetComponent<RectTransform>()->Stretch();
    auto* b = face->gameObject().AddComponent<Button>();
    // The listener is added to the list, so callers can bind more through the returned button.
    b->onClick.AddListener(std::move(onClick));
    return b;
}

InputField* Field(Device& d, Transform* parent, const std::string& name, const std::string& placeholder,
                  Vector2 position, Vector2 size, int characterLimit) {
    Image* box = Box(d, parent, name, position, size, Color::White());
    auto* field = box->gameObject().AddComponent<InputField>();
    field->placeholder = placeholder;
    field->characterLimit = characterLimit;
    Text* shown = Label(d, &box->transform(), "Text", "", {0, 0}, size, 44);
    // As with a button's caption, both texts fill the box and follow its size.
    shown->gameObject().GetComponent<RectTransform>()->Stretch();
    Text* hint =
        Label(d, &box->transform(), "Placeholder", placeholder, {0, 0}, size, 40, {0.55f, 0.6f, 0.66f, 1});
    hint->gameObject().GetComponent<RectTransform>()->Stretch();
    // Label's default style is bold; the hint is set back to regular to differ from typed text.
    hint->fontStyle = UiFontStyle::Regular;
    // The field is handed both labels, since it was created before them.
    field->textComponent = shown;
    field->placeholderComponent = hint;
    return field;
}

} // namespace bramble::UiBuild
