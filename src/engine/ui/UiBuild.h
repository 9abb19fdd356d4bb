#pragma once
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/UiFontLibrary.h"
#include <functional>
#include <string>

namespace bramble {

class Button;
class Device;
class GameObject;
class Image;
class InputField;
class Text;
class Transform;
class RectTransform;

// The one kit for screens built in code: rectangles, panels, boxes, labels, buttons and fields,
// each a child of the given parent and placed from its centre in reference pixels.
namespace UiBuild {
// Dark text for light faces, the kit's default.
inline const Color kInk{0.12f, 0.16f, 0.22f, 1};
RectTransform* Rect(Device& d, Transform* parent, const std::string& name, Vector2 position, Vector2 size);
// A rectangle that fills its parent.
RectTransform* Panel(Device& d, Transform* parent, const std::string& name);
// A coloured box, a rounded panel unless asked otherwise.
Image* Box(Device& d, Transform* parent, const std::string& name, Vector2 position, Vector2 size, Color color,
           bool rounded = true);
// A centred label that presses pass through.
Text* Label(Device& d, Transform* parent, const std::string& name, const std::string& text, Vector2 position,
            Vector2 size, int fontSize, Color color = kInk, UiFontStyle style = UiFontStyle::Bold);
Button* BigButton(Device& d, Transform* parent, const std::string& name, const std::string& caption,
                  Vector2 position, Color color, std::function<void()> onClick, Vector2 size = {520, 110});
InputField* Field(Device& d, Transform* parent, const std::string& name, const std::string& placeholder,
                  Vector2 position, Vector2 size, int characterLimit);
} // namespace UiBuild

} // namespace bramble
