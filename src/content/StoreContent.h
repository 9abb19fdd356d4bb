#pragma once
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include <string>

namespace bramble {

class Device;
class GameObject;

// One store offer: what a pedestal sells, at what price, and the tint of its model.
struct StoreOffer {
    int itemID = 0, structureID = 0, action = 0, cost = 0;
    bool vehicle = false;
    Color tint;
};

// The store: pedestals with their purchase panel, in a clearing by the path from the spawn.
void RegisterStoreContent(Device& device);
void PlaceStore(Device& device);
// A pedestal with its offer and model on the ground at a point, facing another.
GameObject* PlaceOffer(Device& device, const StoreOffer& offer, Vector3 at, Vector3 facing, const std::string& name);

} // namespace bramble
