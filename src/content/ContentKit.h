#pragma once
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/ui/UiSprite.h"
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bramble {

class Device;
class GameObject;
class Material;
class Mesh;
class Transform;

// The model kit every scene and template builds from: the palette and piece sizes of
// content/kit.json, and meshes and materials shared by shape and colour, so that every copy of a
// template draws in the same instanced call as the others.
namespace ContentKit {

// A 32-pixel icon sprite; pixel(x, y) gives each pixel's colour, y counted from the bottom.
UiSprite PaintIcon(const std::function<Color(int x, int y)>& pixel);
// --- the kit file ---
// A palette colour by name; an unknown name is logged once and shows as magenta.
Color Colour(Device& device, std::string_view name);
// A size of a piece ("pieces" -> piece -> key): a number, or three numbers for a box.
float Number(Device& device, std::string_view piece, std::string_view key, float fallback);
Vector3 Size(Device& device, std::string_view piece, std::string_view key, Vector3 fallback);

// --- materials ---
// A material from the content library by name (or "Materials/" path); nullptr without a renderer.
std::shared_ptr<Material> MaterialNamed(Device& device, std::string_view name);
// A plain-coloured copy of a library material of its own, for a caller that renames or changes it.
std::shared_ptr<Material> Tint(Device& device, std::string_view base, Color color);
// A library material in another colour, one per base and colour for the whole device. Never
// change what it returns: every renderer with that look shares it.
std::shared_ptr<Material> Paint(Device& device, std::string_view base, Color color);
std::shared_ptr<Material> Paint(Device& device, std::string_view base, std::string_view paletteName);

// --- meshes, one per shape and size for the whole device ---
std::shared_ptr<Mesh> Shape(Device& device, const std::string& key,
                            const std::function<std::shared_ptr<Mesh>()>& build);
std::shared_ptr<Mesh> Box(Device& device, Vector3 size);
// A box with its edges and corners cut off: the kit's rounded block.
std::shared_ptr<Mesh> RoundedBox(Device& device, Vector3 size, float bevel);
std::shared_ptr<Mesh> Cylinder(Device& device, float radius, float height, int segments);
std::shared_ptr<Mesh> Sphere(Device& device, float radius, int segments, int rings);
std::shared_ptr<Mesh> Cone(Device& device, float radius, float height, int segments);
// A round plate facing z (a coin, a button), `depth` thick.
std::shared_ptr<Mesh> Disc(Device& device, float radius, float depth, int segments);
// A five-pointed star plate facing +z (a character's front), `depth` thick.
std::shared_ptr<Mesh> Star(Device& device, float radius, float depth);
// A sagging rope along y (see KitShapes::Rope).
std::shared_ptr<Mesh> Rope(Device& device, float length, float radius, float sag);

// A child object with a mesh renderer at a local position.
GameObject* AddVisual(Device& device, Transform* parent, std::string_view name, std::shared_ptr<Mesh> mesh,
                      std::shared_ptr<Material> material, Vector3 localPosition,
                      Vector3 localScale = Vector3::One());
} // namespace ContentKit

} // namespace bramble
