/*
 * Runs one plot load on a worker thread. The release store follows the write of the result, so a
 * caller that sees Done() also sees the complete result.
 */
#include "persistence/PlotLoadTask.h"

namespace bramble {

PlotLoadTask::PlotLoadTask(PlotStore& store)
    : worker_([this, &store] {
          result_ = store.Load();
          done_.store(true, std::memory_order_release);
      }) {}

PlotLoadTask::~PlotLoadTask() {
    Wait();
}

void PlotLoadTask::Wait() {
    // After the first join the thread is no longer joinable, so Take and the destructor can both
    // call Wait.
    if (worker_.joinable()) worker_.join();
}

PlotLoadResult PlotLoadTask::Take() {
    Wait();
    return std::move(result_);
}

} // namespace bramble
