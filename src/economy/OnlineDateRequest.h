#pragma once
#include "economy/UtcDate.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bramble {

// Asks the UTC time service for the date on a worker thread, up to three attempts, so no frame
// ever waits for the network. The owner polls Done() from the main thread and takes the answer
// and the log lines there. Destroying it cancels a request still running.
class OnlineDateRequest {
public:
    static constexpr const char* kPath = "/api/timezone/Etc/UTC";

    struct Options {
        std::string baseAddress;                              // "http://host[:port]"
        int attempts = 3;
        std::chrono::milliseconds pauseAfterError{1000};      // after an error, not after a bad status
        std::chrono::milliseconds attemptTimeout{5000};       // connect, and the whole answer
        size_t maxBodyBytes = 4096;
    };
    // What a sane answer must be near: the device's clock and the last day the shop was opened.
    struct Bounds {
        UtcDate::TimePoint deviceNow{};
        std::optional<UtcDate::Days> lastShopCheck;
    };

    OnlineDateRequest(Options options, Bounds bounds);
    ~OnlineDateRequest();
    OnlineDateRequest(const OnlineDateRequest&) = delete;
    OnlineDateRequest& operator=(const OnlineDateRequest&) = delete;

    bool Done() const;
    // The service's UTC time; nothing when every attempt failed. Valid once Done().
    std::optional<UtcDate::TimePoint> Result() const;
    int AttemptsMade() const;
    // Lines for the device's log, gathered on the worker.
    std::vector<std::string> TakeLogLines();

    // The instant in an answer body, or nothing with the reason.
    static std::optional<UtcDate::TimePoint> ReadAnswer(const std::string& body, std::string& why);
    // Before 2020, more than a day before the last opening of the shop, or more than a year after
    // the device's clock: not a date to trust.
    static bool Sane(UtcDate::TimePoint answer, const Bounds& bounds, std::string& why);
    // A plain http address without a path; the settings' value is checked with this.
    static bool ValidBaseAddress(const std::string& address);

private:
    struct State;
    static void Run(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
    std::thread worker_;
};

} // namespace bramble
