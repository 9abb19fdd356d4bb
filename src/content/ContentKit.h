#pragma once
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include <memory>
#include <string_view>

namespace bramble {

class Device;
class GameObject;
class Material;
class Mesh;
class Transform;

// Small helpers the scene and template builders share.
namespace ContentKit {
// A material from the content library by name (or "Materials/" path); nullptr without a renderer.
std::shared_ptr<Material> MaterialNamed(Device& device, std::string_view name);
// A plain-coloured material made on the spot (not shared through the library).
std::shared_ptr<Material> Tint(Device& device, std::string_view base, Color color);
// A child object with a mesh renderer at a local position.
GameObject* AddVisual(Device& device, Transform* parent, std::string_view name, std::shared_ptr<Mesh> mesh,
                      std::shared_ptr<Material> material, Vector3 localPosition,
                      Vector3 localScale = Vector3::One());
} // namespace ContentKit

} // namespace bramble
