#pragma once
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace bramble::test {

// A FIFO at a path, watched for readers: it notes whether anything opened it for reading and
// lets such a reader go (by opening the other end), so a reader that should have refused the
// FIFO fails the test instead of hanging it.
class FifoWatch {
public:
    explicit FifoWatch(const std::filesystem::path& path) : path_(path) {
        created_ = ::mkfifo(path.c_str(), 0644) == 0;
        watcher_ = std::thread([this] {
            while (!stop_) {
                // Opening the write end without waiting succeeds only while a reader has it open.
                int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    opened_ = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FifoWatch() {
        stop_ = true;
        watcher_.join();
    }
    bool Created() const { return created_; }
    bool OpenedByAReader() const { return opened_; }

private:
    std::filesystem::path path_;
    bool created_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

} // namespace bramble::test
