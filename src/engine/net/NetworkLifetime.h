#pragma once

namespace bramble {

class GameObject;

// How far MakeLocal reaches: the object alone, or the object and everything below it.
enum class LocalScope { Object, Subtree };

// Takes the parts that put an object on the network (network transforms, network animators and
// the network identity) off it, so it lives as a plain object of this device only: what a single
// player uses, and what one device shows for itself in a network game.
void MakeLocal(GameObject& object, LocalScope scope = LocalScope::Subtree);

// Removes an object for good: a spawned network object is despawned and destroyed on every
// device (host only; elsewhere the refusal is logged), anything else is destroyed here.
void DespawnOrDestroy(GameObject& object);

} // namespace bramble
