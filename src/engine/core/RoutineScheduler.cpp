/*
 * Drives coroutines from their first run to the destruction of their frames. Start runs a routine
 * to its first wait and lists it; the awaiters record in the promise what it waits for, and
 * ResumeDue resumes each listed routine whose innermost child is due. Stopping only marks an
 * entry. Compact later drops marked entries and destroys their frames, and it waits until
 * ResumeDue has finished, so a routine may stop itself or others while it runs.
 */
#include "engine/core/RoutineScheduler.h"
#include <algorithm>

namespace bramble {

namespace {
RoutineScheduler* SchedulerOf(Routine::Handle h) {
    return h.promise().scheduler;
}
} // namespace

void Wait::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::GameTime;
    // Wait(2) begun at game time 10 gives wakeAt 12. The frame number is kept as well, so that
    // Wait(0), whose wakeAt has already been reached, still holds until a later frame.
    p.wakeAt = p.scheduler->GetTime().time + seconds;
    p.suspendedFrame = p.scheduler->GetTime().frameCount;
}

void WaitRealtime::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::RealTime;
    p.wakeAt = p.scheduler->GetTime().unscaledTime + seconds;
    p.suspendedFrame = p.scheduler->GetTime().frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::NextFrame;
    p.suspendedFrame = p.scheduler->GetTime().frameCount;
}

// Returning false lets the parent carry on without suspending; returning true leaves it suspended
// until ResumeDue has seen the child end.
bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    RoutineScheduler* s = SchedulerOf(parent);
    s->AdoptChild(parent, child);
    // The child ran to its first wait inside AdoptChild; if it already ended, go straight on.
    if (child.done()) {
        child.destroy();
        parent.promise().child = {};
        child = {};
        return false;
    }
    return true;
}

void RoutineScheduler::AdoptChild(Routine::Handle parent, Routine::Handle child) {
    auto& pp = parent.promise();
    pp.wait = WaitKind::Child;
    pp.child = child;
    // Must be set before the resume, because the child's own awaiters read the clock through it.
    child.promise().scheduler = this;
    child.resume();
}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
    Compact();
}

RoutineId RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    h.promise().scheduler = this;
    h.resume();
    if (h.done()) {
        h.destroy();
        return {};
    }
    // Ids start at 1, so 0 stays free for the empty id.
    uint64_t id = nextId_++;
    entries_.push_back({h, owner, id, false});
    return RoutineId{id};
}

void RoutineScheduler::DestroyChain(Routine::Handle h) {
    while (h) {
        // The link lives in the promise inside the frame, so it is read before that frame is
        // destroyed.
        Routine::Handle child = h.promise().child;
        h.destroy();
        h = child;
    }
}

void RoutineScheduler::Stop(RoutineId id) {
    for (auto& e : entries_)
        if (e.id == id.value && !e.stopped) {
            e.stopped = true;
            ++stoppedCount_;
        }
    // While ResumeDue walks the list, removing entries would shift its indices and could destroy
    // the frame that is executing.
    if (!resuming_) Compact();
}

void RoutineScheduler::StopAllOf(const Component* owner) {
    bool any = false;
    for (auto& e : entries_)
        if (e.owner == owner && !e.stopped) {
            e.stopped = true;
            ++stoppedCount_;
            any = true;
        }
    if (any && !resuming_) Compact();
}

void RoutineScheduler::StopAll() {
    for (auto& e : entries_)
        if (!e.stopped) {
            e.stopped = true;
            ++stoppedCount_;
        }
    if (!resuming_) Compact();
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    for (const auto& e : entries_)
        if (e.id == id.value) return !e.stopped;
    return false;
}

size_t RoutineScheduler::Count() const {
    return entries_.size() - stoppedCount_;
}

bool RoutineScheduler::Due(Routine::Handle h) const {
    auto& p = h.promise();
    switch (p.wait) {
    case WaitKind::NextFrame:
        return time_.frameCount > p.suspendedFrame;
    case WaitKind::GameTime:
        // A wait of 0.5 begun in frame 7 at time 3 needs both frame 8 or later and time 3.5 or
        // later.
        return time_.frameCount > p.suspendedFrame && time_.time >= p.wakeAt;
    case WaitKind::RealTime:
        return time_.frameCount > p.suspendedFrame && time_.unscaledTime >= p.wakeAt;
    case WaitKind::Child:
        return false;
    case WaitKind::None:
        return true;
    }
    return false;
}

void RoutineScheduler::ResumeDue() {
    resuming_ = true;
    // Routines started during this pass are appended behind n and wait for the next pass. Access
    // is by index because such an append can reallocate the vector.
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        if (entries_[i].stopped) continue;
        // Walk down to the innermost running child: that is the one that waits.
        Routine::Handle h = entries_[i].handle;
        Routine::Handle leaf = h;
        while (leaf.promise().child)
            leaf = leaf.promise().child;
        if (!Due(leaf)) continue;
        leaf.resume();
        // Unwind finished children into their parents, resuming each parent in turn.
        while (leaf.done() && leaf != h) {
            Routine::Handle parent = h;
            while (parent.promise().child != leaf)
                parent = parent.promise().child;
            leaf.destroy();
            // The link is cleared before the stopped check, so that a chain left to Compact never
            // leads to the destroyed child.
            parent.promise().child = {};
            parent.promise().wait = WaitKind::None;
            if (entries_[i].stopped) break;
            parent.resume();
            leaf = parent;
        }
        // A finished routine is retired through the same mark as a stopped one; the check keeps it
        // from being counted twice.
        if (h.done() && !entries_[i].stopped) {
            entries_[i].stopped = true;
            ++stoppedCount_;
        }
    }
    resuming_ = false;
    Compact();
}

void RoutineScheduler::Compact() {
    if (stoppedCount_ == 0) return;
    // Destroying a frame can run destructors that stop more routines; collect first.
    std::vector<Routine::Handle> dead;
    auto it = std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        // Handles are collected inside the predicate because remove_if leaves the tail with
        // unspecified values.
        if (e.stopped) dead.push_back(e.handle);
        return e.stopped;
    });
    entries_.erase(it, entries_.end());
    stoppedCount_ = 0;
    for (auto h : dead)
        DestroyChain(h);
}

} // namespace bramble
