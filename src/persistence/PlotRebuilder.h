#pragma once
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "persistence/PlotData.h"
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bramble {

class Device;
class GameObject;

// The rebuild of a plot from its records, in the steps the load routine takes between frames.
// Records are handled largest x first; each creates its template lowered by 10 units, gets
// spawned for visitors (host), has its fields and children restored and is then moved to its
// saved place. Every record counts toward the batch, found template or not, and after each 30
// the routine waits one frame:
//
//   PlotRebuilder rebuilder(device(), std::move(plot), hooks, &CountUntilDelay);
//   co_await rebuilder.RunOverFrames();      // or: while (rebuilder.RunBatch()) co_await NextFrame();
//   co_await Wait(1); UnanchorAndComplete(); // calls rebuilder.ReleaseAll()
class PlotRebuilder {
public:
    static constexpr int kRecordsPerFrame = 30;
    static constexpr float kCreationDrop = 10.0f;

    struct Hooks {
        // After creation, before the fields are restored: the host spawns the object as a
        // network object so that every visitor gets it.
        std::function<void(GameObject&)> spawn;
        // After the object is complete and in place (e.g. to keep it in instantiatedObjects).
        std::function<void(GameObject&)> created;
        // Release: true for objects that keep a kinematic body (vehicles).
        std::function<bool(GameObject&)> staysKinematic;
        // Release: hands a kinematic body over to physics.
        std::function<void(GameObject&)> releaseBody;
    };

    // countUntilDelay: the batch counter to use (the save component's own field); nullptr for
    // one of the rebuilder's own.
    PlotRebuilder(Device& device, PlotData plot, Hooks hooks = {}, int* countUntilDelay = nullptr);

    // Handles records until the counter reaches 30 or the frame's time budget is spent (true:
    // wait a frame, then call again) or the records run out (false).
    bool RunBatch();
    // A batch also ends once it has taken budgetMs by the clock (milliseconds, steady), after at
    // least one record, so a plot of heavy structures spreads over more frames instead of
    // stopping one. 0 (the default): only the count of 30 ends a batch.
    void SetFrameBudget(double budgetMs, std::function<double()> nowMs = {});
    // What a batch leaves for later in its frame counts too: the physics tick that takes in what
    // it made costs several times the making on a dense plot. Once told to expect it, a batch
    // counts the follow-up per record measured after the last batch (NoteFollowUp) against the
    // budget as well; the first batch, with nothing measured yet, is a single record.
    void CountFollowUp() { countsFollowUp_ = true; }
    // The time the work after the last batch took (the physics tick that took in its objects).
    void NoteFollowUp(double ms);
    // The follow-up cost per record the next batch counts with.
    double FollowUpPerRecordMs() const { return followUpPerRecordMs_; }
    // The longest batch so far by that clock (with a budget set), for the load's figures.
    double LongestBatchMs() const { return longestBatchMs_; }
    // The slowest single record so far (with a budget set): a batch is never shorter than one.
    double LongestRecordMs() const { return longestRecordMs_; }
    bool Done() const { return next_ >= order_.size(); }
    // The batches as a routine to await from the load routine: one frame's pause after each 30.
    // The rebuilder must outlive it (keep it in the awaiting routine).
    Routine RunOverFrames();

    // Every top-level object created, in creation order (destroyed ones come back as null).
    const std::vector<Ref<GameObject>>& Created() const { return created_; }
    // Records handled so far, and those skipped: no such template, or one not saved with the plot.
    size_t Handled() const { return next_; }
    size_t Skipped() const { return skipped_; }
    size_t Total() const { return order_.size(); }
    const PlotData& Plot() const { return plot_; }

    // Gives each live created object's body to physics, vehicles excepted.
    void ReleaseAll();
    // Hands over the records once every object stands, to be freed (a large plot's records weigh
    // about its file); the counts stay.
    PlotData TakeRecords() { return std::exchange(plot_, PlotData{}); }

    // The handling order: indices of the records by x, largest first; equal x keep file order.
    static std::vector<size_t> CreationOrder(const PlotData& plot);

private:
    void HandleRecord(const SavedObjectData& record);

    Device& device_;
    PlotData plot_;
    Hooks hooks_;
    int ownCount_ = 0;
    int* count_;
    std::vector<size_t> order_;
    size_t next_ = 0;
    size_t skipped_ = 0;
    std::vector<Ref<GameObject>> created_;
    std::set<std::string, std::less<>> reportedMissing_;
    double budgetMs_ = 0;
    double longestBatchMs_ = 0;
    double longestRecordMs_ = 0;
    std::function<double()> nowMs_;
    bool countsFollowUp_ = false;
    bool followUpKnown_ = false;
    double followUpPerRecordMs_ = 0;
    size_t lastBatchRecords_ = 0;
};

} // namespace bramble
