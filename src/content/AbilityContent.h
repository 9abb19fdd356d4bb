#pragma once

namespace bramble {

class GameObject;
struct CharacterParts;

// The abilities' looks on a player: the laser eyes on its head and the speed trails behind it, the
// ability countdown and the event announcement on its canvas. Needs the player's canvas built.
void AddAbilityParts(GameObject& playerRoot, const CharacterParts& parts);

} // namespace bramble
