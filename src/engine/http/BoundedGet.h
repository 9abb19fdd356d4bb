#pragma once
#include <chrono>
#include <mutex>
#include <string>

namespace httplib {
class Client;
}

namespace bramble {

// One HTTP GET with a time limit and a size limit on the answer, run on the calling (worker)
// thread. Nothing here ever runs on a frame.
struct BoundedGetOptions {
    std::string baseAddress;                 // "http://host[:port]", see IsPlainHttpAddress
    std::string path;                        // path and query, already escaped
    std::chrono::milliseconds timeout{5000}; // connect, and the whole answer
    size_t maxBodyBytes = 4096;
};

struct BoundedGetResult {
    bool answered = false; // an HTTP answer arrived within the limits (any status)
    int status = 0;
    std::string contentType;
    std::string body;  // empty unless answered
    std::string error; // why not answered
    bool Ok() const { return answered && status >= 200 && status <= 299; }
};

// Lets another thread stop a request in flight.
class BoundedGetCancel {
public:
    void Cancel();
    bool Cancelled() const;

private:
    friend BoundedGetResult BoundedGet(const BoundedGetOptions&, BoundedGetCancel*);
    mutable std::mutex mutex_;
    httplib::Client* client_ = nullptr;
    bool cancelled_ = false;
};

BoundedGetResult BoundedGet(const BoundedGetOptions& options, BoundedGetCancel* cancel = nullptr);

// A plain http address without a path (what the settings may name as a service's base).
bool IsPlainHttpAddress(const std::string& address);

// The text with everything but unreserved characters percent-escaped, for a query value.
std::string EscapeQueryValue(const std::string& text);

} // namespace bramble
