#pragma once
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include <memory>

namespace bramble {

class GameObject;

struct CharacterLook {
    Color skin{0.96f, 0.80f, 0.62f, 1};
    Color shirt{0.20f, 0.45f, 0.85f, 1};
    Color trousers{0.18f, 0.22f, 0.30f, 1};
    float height = 1.8f;
};

// The parts of a blocky character. Limbs pivot at the shoulder and hip, so turning their local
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
};

// A stand-in player model built from boxes under `parent`, feet at its origin, facing +z.
class CharacterModel {
public:
    static CharacterParts Build(GameObject& parent, const CharacterLook& look = {});
    // Walk pose: phase in radians, amount 0 (standing) to 1 (full stride).
    static void Pose(const CharacterParts& parts, float phase, float amount);
};

} // namespace bramble
