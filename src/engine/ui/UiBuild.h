#pragma once
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include <string>

namespace bramble {

class Device;
class RectTransform;
class Text;
class Transform;

// Shorthands for screens built in code: a child rectangle and a centred, non-clickable label.
namespace UiBuild {
RectTransform* Box(Device& device, Transform* parent, std::string name, Vector2 position, Vector2 size);
Text* Label(Device& device, Transform* parent, std::string name, Vector2 position, Vector2 size,
            std::string text, int fontSize, Color color = Color::White());
} // namespace UiBuild

} // namespace bramble
