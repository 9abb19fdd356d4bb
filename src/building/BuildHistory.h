#pragma once
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace bramble {

class GameObject;

// Where a structure stood and how it looked: enough to build it again.
struct StructureSnapshot {
    std::string prefab;
    Vector3 position;
    Quaternion rotation = Quaternion::Identity();
    int level = 0;
    std::string paint;
};

// One structure through the history: undo of a deletion builds a new object, and every step
// about that structure follows it through this shared slot.
struct StructureSlot {
    Ref<GameObject> object;
};

struct BuildStep {
    enum class Kind { Place, Move, Paint, Delete };
    Kind kind = Kind::Place;
    std::shared_ptr<StructureSlot> slot;
    StructureSnapshot before; // Move, Paint, Delete
    StructureSnapshot after;  // Place, Move, Paint
};

// The last placements, moves, paints and deletions, for undo and redo. A new step clears what
// could be redone.
class BuildHistory {
public:
    static constexpr size_t kLimit = 32;

    // The slot of a structure already in the history, or a fresh one.
    std::shared_ptr<StructureSlot> SlotOf(GameObject& object);
    void Record(BuildStep step);
    // The step to undo (moved to the redo side), none when there is nothing.
    std::optional<BuildStep> Undo();
    std::optional<BuildStep> Redo();
    // A step that could not be carried out goes back where it came from.
    void ReturnUndo(BuildStep step);
    void ReturnRedo(BuildStep step);
    size_t UndoCount() const { return done_.size(); }
    size_t RedoCount() const { return undone_.size(); }

private:
    std::deque<BuildStep> done_;
    std::deque<BuildStep> undone_;
};

} // namespace bramble
