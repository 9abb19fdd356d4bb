#include "engine/ui/UiBuild.h"
#include "engine/core/Device.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bramble::UiBuild {

RectTransform* Box(Device& device, Transform* parent, std::string name, Vector2 position, Vector2 size) {
    GameObject* g = device.CreateObject(std::move(name), parent);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

Text* Label(Device& device, Transform* parent, std::string name, Vector2 position, Vector2 size,
            std::string text, int fontSize, Color color) {
    auto* t = Box(device, parent, std::move(name), position, size)->gameObject().AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->alignment = TextAlignment::MiddleCenter;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

} // namespace bramble::UiBuild
