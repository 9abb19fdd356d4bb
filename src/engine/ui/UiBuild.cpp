#include "engine/ui/UiBuild.h"
#include "engine/core/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTexture.h"
#include <algorithm>
#include <cmath>

namespace bramble::UiBuild {

std::shared_ptr<UiTexture> RoundedTexture() {
    auto tex = std::make_shared<UiTexture>(256, 64);
    auto& px = tex->Pixels();
    const float r = 32;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            float cx = std::clamp(float(x) + 0.5f, r, 256 - r), cy = 32;
            float dist = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            float a = std::clamp(r - dist + 0.5f, 0.0f, 1.0f);
            size_t i = size_t(y * 256 + x) * 4;
            px[i] = px[i + 1] = px[i + 2] = 255;
            px[i + 3] = uint8_t(a * 255);
        }
    tex->MarkChanged();
    return tex;
}

namespace {
std::shared_ptr<UiTexture>& SharedRounded() {
    thread_local std::shared_ptr<UiTexture> tex;
    if (!tex) tex = RoundedTexture();
    return tex;
}
} // namespace

GameObject* Rect(Device& d, Transform* parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject* g = d.CreateObject(name, parent);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return g;
}

GameObject* Panel(Device& d, Transform* parent, const std::string& name) {
    GameObject* g = d.CreateObject(name, parent);
    g->AddComponent<RectTransform>()->Stretch();
    return g;
}

Image* Box(Device& d, Transform* parent, const std::string& name, Vector2 position, Vector2 size, Color color,
           bool rounded) {
    auto* img = Rect(d, parent, name, position, size)->AddComponent<Image>();
    img->color = color;
    if (rounded) img->sprite.texture = SharedRounded();
    return img;
}

Text* Label(Device& d, Transform* parent, const std::string& name, const std::string& text, Vector2 position,
            Vector2 size, int fontSize, Color color, UiFontStyle style) {
    auto* t = Rect(d, parent, name, position, size)->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = TextAlignment::MiddleCenter;
    t->fontStyle = style;
    t->raycastTarget = false;
    return t;
}

Button* BigButton(Device& d, Transform* parent, const std::string& name, const std::string& caption,
                  Vector2 position, Color color, std::function<void()> onClick, Vector2 size) {
    Image* face = Box(d, parent, name, position, size, color);
    Text* label = Label(d, &face->transform(), "Text", caption, {0, 0}, size, 44, Color::White());
    label->gameObject().GetComponent<RectTransform>()->Stretch();
    auto* b = face->gameObject().AddComponent<Button>();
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
    shown->gameObject().GetComponent<RectTransform>()->Stretch();
    Text* hint =
        Label(d, &box->transform(), "Placeholder", placeholder, {0, 0}, size, 40, {0.55f, 0.6f, 0.66f, 1});
    hint->gameObject().GetComponent<RectTransform>()->Stretch();
    hint->fontStyle = UiFontStyle::Regular;
    field->textComponent = shown;
    field->placeholderComponent = hint;
    return field;
}

} // namespace bramble::UiBuild
