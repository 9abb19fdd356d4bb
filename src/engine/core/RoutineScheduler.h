#pragma once
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include <vector>

namespace bramble {

// Runs the timed routines of one device. Routines are resumed once per frame after the frame
// ticks, in the order they were started.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine until its first wait; returns an empty id if it finished at once.
    RoutineId Start(Component* owner, Routine routine);
    void Stop(RoutineId id);
    void StopAllOf(const Component* owner);
    void StopAll();
    bool IsRunning(RoutineId id) const;
    size_t Count() const;

    void ResumeDue();

    const Time& GetTime() const { return time_; }
    // Called by a parent awaiting a child routine.
    void AdoptChild(Routine::Handle parent, Routine::Handle child);

private:
    struct Entry {
        Routine::Handle handle;
        const Component* owner;
        uint64_t id;
        bool stopped;
    };
    bool Due(Routine::Handle h) const;
    static void DestroyChain(Routine::Handle h);
    void Compact();

    const Time& time_;
    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
    bool resuming_ = false;
    size_t stoppedCount_ = 0;
};

} // namespace bramble
