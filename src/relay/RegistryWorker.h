#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bramble {

// Runs the calls to a shared registry on a thread of their own, so that a slow or dead store
// never holds up the datagrams the relay forwards; each call's answer comes back to the relay's
// thread in Finish. For a registry in this process everything runs at once on the caller's thread,
// so a relay without a fleet behaves exactly as if it called the registry itself.
class RegistryWorker {
public:
    using Done = std::function<void()>;
    // Runs on the worker; what it returns (if anything) runs on the relay's thread.
    using Job = std::function<Done()>;

    RegistryWorker(bool threaded, size_t maxWaiting = 1024);
    ~RegistryWorker();
    RegistryWorker(const RegistryWorker&) = delete;
    RegistryWorker& operator=(const RegistryWorker&) = delete;

    // False (and the job never runs) when maxWaiting jobs are already waiting.
    bool Run(Job job);
    // Runs the answers that came back since the last call; returns how many ran.
    size_t Finish();
    // Jobs waiting or running.
    size_t Busy() const;
    // Gives what is waiting up to timeoutMs to run, then stops the thread; answers are dropped.
    void Stop(uint64_t timeoutMs);

private:
    void Loop();

    const bool threaded_;
    const size_t maxWaiting_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, drained_;
    std::deque<Job> jobs_;
    std::vector<Done> done_, finishing_;
    size_t running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace bramble
