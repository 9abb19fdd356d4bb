#pragma once
#include "engine/core/Device.h"
#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace bramble::test {

// A fresh, empty data folder under the system temp folder, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("bramble-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline DeviceOptions QuietOptions(const std::filesystem::path& dir, std::string name = "test") {
    DeviceOptions o;
    o.name = std::move(name);
    o.dataDir = dir;
    o.echoLog = false;
    o.seed = 12345;
    return o;
}

} // namespace bramble::test
