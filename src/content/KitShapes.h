#pragma once
#include "engine/render/MeshBuilder.h"
#include <memory>

namespace bramble {

// The kit's own low-poly shapes, flat shaded, centred on the origin.
namespace KitShapes {
// A block with bevelled edges and corners; the bevel is clamped below half the smallest side.
void AddRoundedBox(MeshBuilder& b, Vector3 center, Vector3 size, float bevel, Color color = Color::White());
std::shared_ptr<Mesh> RoundedBox(Vector3 size, float bevel);
// A five-pointed star plate in the xy plane, facing +z.
std::shared_ptr<Mesh> Star(float radius, float depth);
// A rope `length` long along y, a few flat sides round, hanging `sag` towards +z in the middle.
std::shared_ptr<Mesh> Rope(float length, float radius, float sag, int sides, int segments);
} // namespace KitShapes

} // namespace bramble
