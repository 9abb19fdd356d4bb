#pragma once
#include "persistence/PlotStore.h"
#include <atomic>
#include <thread>

namespace bramble {

// Reads and parses the plot file on a worker thread, so that a large plot does not stop a frame;
// the caller polls Done() once a frame and then takes the result on its own thread. Nothing else
// may use the store until then. Ending the task early waits for the worker.
class PlotLoadTask {
public:
    explicit PlotLoadTask(PlotStore& store);
    ~PlotLoadTask();
    PlotLoadTask(const PlotLoadTask&) = delete;
    PlotLoadTask& operator=(const PlotLoadTask&) = delete;

    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Blocks until the worker has finished (tests that step a fixed number of frames).
    void Wait();
    // The load's result; only once Done().
    PlotLoadResult Take();

private:
    PlotLoadResult result_;
    std::atomic<bool> done_{false};
    std::thread worker_;
};

} // namespace bramble
