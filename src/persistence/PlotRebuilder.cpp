/*
 * Creates a plot's objects from its records in batches, so that the work spreads over frames. The
 * constructor fixes an order of record indices, RunBatch steps next_ through it and calls
 * HandleRecord until the counter or the time budget ends the batch, and ReleaseAll later hands
 * over the bodies of the objects kept in created_. Because order_ holds indices into plot_,
 * TakeRecords must wait until Done() is true.
 */
#include "persistence/PlotRebuilder.h"
#include "engine/core/Device.h"
#include "persistence/PlotRestore.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>

namespace bramble {

// The order is computed from plot_, since the parameter has been moved from by then; this relies
// on plot_ being declared before order_.
PlotRebuilder::PlotRebuilder(Device& device, PlotData plot, Hooks hooks, int* countUntilDelay)
    : device_(device), plot_(std::move(plot)), hooks_(std::move(hooks)),
      count_(countUntilDelay ? countUntilDelay : &ownCount_), order_(CreationOrder(plot_)) {
    created_.reserve(order_.size());
}

// For x values 5, NaN, 9, 5 the result is 2, 0, 3, 1.
std::vector<size_t> PlotRebuilder::CreationOrder(const PlotData& plot) {
    std::vector<size_t> order(plot.savedObjects.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // A NaN would break the ordering itself; such a record goes last.
    auto key = [&](size_t i) {
        float x = plot.savedObjects[i].position.x;
        return std::isnan(x) ? -std::numeric_limits<float>::infinity() : x;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) > key(b); });
    return order;
}

void PlotRebuilder::SetFrameBudget(double budgetMs, std::function<double()> nowMs) {
    budgetMs_ = budgetMs;
    nowMs_ = nowMs ? std::move(nowMs) : [] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

// The first measure is taken whole: 30 ms after 10 records gives 3 ms each; 10 ms after the next
// 10 gives 1, and the estimate becomes 2. The negated comparison also drops a NaN.
void PlotRebuilder::NoteFollowUp(double ms) {
    if (lastBatchRecords_ == 0 || !(ms >= 0)) return;
    double perRecord = ms / double(lastBatchRecords_);
    // Half the last measure and half the ones before: one disturbed tick moves it only so far.
    followUpPerRecordMs_ = followUpKnown_ ? (followUpPerRecordMs_ + perRecord) / 2 : perRecord;
    followUpKnown_ = true;
}

bool PlotRebuilder::RunBatch() {
    const bool timed = budgetMs_ > 0 && nowMs_;
    const double start = timed ? nowMs_() : 0;
    const double followUp = countsFollowUp_ ? followUpPerRecordMs_ : 0;
    double last = start;
    bool more = false;
    size_t handled = 0;
    while (next_ < order_.size()) {
        const SavedObjectData& record = plot_.savedObjects[order_[next_++]];
        ++*count_;
        ++handled;
        HandleRecord(record);
        bool spent = false;
        if (timed) {
            double now = nowMs_();
            longestRecordMs_ = std::max(longestRecordMs_, now - last);
            last = now;
            // Until NoteFollowUp has delivered a measure, a timed batch stops after one record.
            // Later, with a budget of 8 ms, 1 ms per record and a follow-up of 2 ms, the sums run
            // 3, 6, 9 and the third record ends the batch.
            bool probing = countsFollowUp_ && !followUpKnown_;
            spent = next_ < order_.size() &&
                    (probing || now - start + double(handled) * followUp >= budgetMs_);
        }
        // The count of 30 returns true even after the last record; the next call then handles none
        // and returns false.
        if (*count_ >= kRecordsPerFrame || spent) {
            *count_ = 0;
            more = true;
            break;
        }
    }
    lastBatchRecords_ = handled;
    if (timed) longestBatchMs_ = std::max(longestBatchMs_, last - start);
    return more;
}

Routine PlotRebuilder::RunOverFrames() {
    while (RunBatch())
        co_await NextFrame();
}

void PlotRebuilder::HandleRecord(const SavedObjectData& record) {
    if (!device_.Content().SavedWithPlot(record.prefabName)) {
        ++skipped_;
        // A record may name a template that exists but is never saved (a player, a panel): a
        // forged or damaged file must not bring those into the world.
        if (reportedMissing_.insert(record.prefabName).second)
            device_.GetLog().Warning(
                device_.HasTemplate(record.prefabName)
                    ? Str("plot load: the template \"", record.prefabName,
                          "\" is not saved with the plot; its records are skipped")
                    : Str("plot load: no object template named \"", record.prefabName,
                          "\"; its records are skipped"));
        return;
    }
    Vector3 place = record.position.ToVector3();
    GameObject* object = device_.Instantiate(record.prefabName, place - Vector3(0, kCreationDrop, 0),
                                             record.rotation.ToQuaternion());
    if (!object) {
        ++skipped_;
        return;
    }
    // Taken before the hook runs, because the raw pointer cannot tell that the object is gone. An
    // object lost there counts neither as created nor as skipped.
    Ref<GameObject> ref(object);
    if (hooks_.spawn) hooks_.spawn(*object);
    // A hook or a component's start-up may have destroyed the object already.
    if (!ref) return;
    RestoreComponentData(*object, record);
    RestoreChildComponents(object->transform(), record);
    created_.push_back(ref);
    object->transform().SetPosition(place);
    if (hooks_.created) hooks_.created(*object);
}

void PlotRebuilder::ReleaseAll() {
    if (!hooks_.releaseBody) return;
    for (const auto& ref : created_) {
        GameObject* object = ref.Get();
        if (!object) continue;
        if (hooks_.staysKinematic && hooks_.staysKinematic(*object)) continue;
        hooks_.releaseBody(*object);
    }
}

} // namespace bramble
