#pragma once
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include <functional>
#include <memory>
#include <string>

namespace bramble {

class Button;
class Device;
class GameObject;
class Image;
class InputField;
class Text;
class Transform;

// The "MainMenu" scene: the menu canvas with its panels, the hidden loading screen, the
// connection manager the network game keeps.
void BuildMainMenu(Device& device);

// Canvas building blocks the menu and the chat panel share.
namespace MenuUi {
inline const Color kInk{0.12f, 0.16f, 0.22f, 1};
GameObject* Rect(Device& d, Transform* parent, const std::string& name, Vector2 position, Vector2 size);
GameObject* Panel(Device& d, Transform* parent, const std::string& name);
Image* Box(Device& d, Transform* parent, const std::string& name, Vector2 position, Vector2 size, Color color,
           bool rounded = true);
Text* Label(Device& d, Transform* parent, const std::string& name, const std::string& text, Vector2 position,
            Vector2 size, int fontSize, Color color = kInk);
Button* BigButton(Device& d, Transform* parent, const std::string& name, const std::string& caption,
                  Vector2 position, Color color, std::function<void()> onClick, Vector2 size = {520, 110});
InputField* Field(Device& d, Transform* parent, const std::string& name, const std::string& placeholder,
                  Vector2 position, Vector2 size, int characterLimit);
} // namespace MenuUi

} // namespace bramble
