/*
 * Moves jobs from the caller's thread to a worker and their answers back, with one mutex guarding
 * both queues and the running count. Run queues a job, Loop runs it with the mutex released and
 * stores its answer, and Finish runs the stored answers on the thread that calls it. Unthreaded,
 * Run does both steps at once and the other methods find nothing to do.
 */
#include "relay/RegistryWorker.h"
#include <chrono>

namespace bramble {

RegistryWorker::RegistryWorker(bool threaded, size_t maxWaiting) : threaded_(threaded), maxWaiting_(maxWaiting) {
    if (threaded_) thread_ = std::thread([this] { Loop(); });
}

RegistryWorker::~RegistryWorker() {
    Stop(0);
}

bool RegistryWorker::Run(Job job) {
    if (!threaded_) {
        if (Done done = job()) done();
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || jobs_.size() >= maxWaiting_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

size_t RegistryWorker::Finish() {
    if (!threaded_) return 0;
    {
        std::lock_guard lock(mutex_);
        if (done_.empty()) return 0;
        finishing_.swap(done_);
    }
    const size_t n = finishing_.size();
    // The mutex is free here because an answer may call Run, which locks it.
    for (auto& d : finishing_)
        d();
    finishing_.clear();
    return n;
}

size_t RegistryWorker::Busy() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + running_;
}

void RegistryWorker::Stop(uint64_t timeoutMs) {
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        // Both tests are needed, since Loop empties jobs_ before its last job has run. The timeout
        // bounds only this wait; join below still waits for a job in progress.
        drained_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return jobs_.empty() && running_ == 0; });
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    thread_.join();
    done_.clear();
}

void RegistryWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        lock.unlock();
        Done done = job();
        lock.lock();
        --running_;
        if (done) done_.push_back(std::move(done));
        if (jobs_.empty()) drained_.notify_all();
    }
}

} // namespace bramble
