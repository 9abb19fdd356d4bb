/*
 * Keeps build steps on two stacks: recording and redoing push onto the done side, undoing onto the
 * undone side.
 */
#include "building/BuildHistory.h"
#include "engine/core/GameObject.h"

namespace bramble {

std::shared_ptr<StructureSlot> BuildHistory::SlotOf(GameObject& object) {
    // Matches live objects, so steps about one structure share a slot even after it was rebuilt.
    for (auto* list : {&done_, &undone_})
        for (const BuildStep& s : *list)
            if (s.slot && s.slot->object.Get() == &object) return s.slot;
    auto slot = std::make_shared<StructureSlot>();
    slot->object = &object;
    return slot;
}

void BuildHistory::Record(BuildStep step) {
    undone_.clear();
    done_.push_back(std::move(step));
    // The 33rd recorded step pushes out the oldest.
    while (done_.size() > kLimit)
        done_.pop_front();
}

std::optional<BuildStep> BuildHistory::Undo() {
    if (done_.empty()) return std::nullopt;
    BuildStep s = std::move(done_.back());
    done_.pop_back();
    undone_.push_back(s);
    return s;
}

std::optional<BuildStep> BuildHistory::Redo() {
    if (undone_.empty()) return std::nullopt;
    BuildStep s = std::move(undone_.back());
    undone_.pop_back();
    done_.push_back(s);
    return s;
}

void BuildHistory::ReturnUndo(BuildStep step) {
    // Call straight after Undo, while this step is still the last undone one; ReturnRedo mirrors
    // it.
    if (!undone_.empty()) undone_.pop_back();
    done_.push_back(std::move(step));
}

void BuildHistory::ReturnRedo(BuildStep step) {
    if (!done_.empty()) done_.pop_back();
    undone_.push_back(std::move(step));
}

} // namespace bramble
