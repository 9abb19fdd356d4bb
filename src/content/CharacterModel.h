#pragma once
#include "engine/math/Color.h"
#include <string>

namespace bramble {

class Device;
class GameObject;

// Which shirt and badge a character wears; the colours are palette names of the kit.
struct CharacterLook {
    std::string shirt = "shirt";
    float height = 1.8f;
};

// The parts of the kit's character. Limbs pivot at the shoulder and hip, so turning their local
// x axis swings them.
struct CharacterParts {
    GameObject* root = nullptr;
    GameObject* torso = nullptr;
    GameObject* head = nullptr;
    GameObject* leftArm = nullptr;
    GameObject* rightArm = nullptr;
    GameObject* leftLeg = nullptr;
    GameObject* rightLeg = nullptr;
    GameObject* rightHand = nullptr; // where a held item hangs
    // The chest badges of the host (a star) and of a visitor (a round button), both hidden.
    GameObject* hostBadge = nullptr;
    GameObject* visitorBadge = nullptr;
};

// The player model of the kit under `parent`, feet at its origin, facing +z: a rounded body, a
// head a little too big with a face in front and hair behind, hands and shoes. Every character
// of a device shares its meshes and materials, so a crowd draws in a handful of instanced calls.
class CharacterModel {
public:
    static CharacterParts Build(GameObject& parent, const CharacterLook& look = {});
    // Walk pose: phase in radians, amount 0 (standing) to 1 (full stride).
    static void Pose(const CharacterParts& parts, float phase, float amount);
};

} // namespace bramble
