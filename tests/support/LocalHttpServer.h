#pragma once
#include <chrono>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bramble::test {

// An HTTP server on 127.0.0.1 that answers GETs of one path with the next scripted reply (the
// last one repeats) and keeps what it was asked and when.
class LocalHttpServer {
public:
    using Reply = std::function<void(httplib::Response&)>;

    LocalHttpServer(const std::string& path, Reply first) : replies_{std::move(first)} {
        server_.Get(path, [this](const httplib::Request& req, httplib::Response& res) {
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                times_.push_back(std::chrono::steady_clock::now());
                requests_.push_back(req.params);
                size_t i = std::min(times_.size() - 1 - scriptedAt_, replies_.size() - 1);
                reply = replies_[i];
            }
            reply(res);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    ~LocalHttpServer() {
        server_.stop();
        thread_.join();
    }
    // Replies in order from the next request on; the last one repeats.
    void Script(std::vector<Reply> replies) {
        std::lock_guard lock(mutex_);
        replies_ = std::move(replies);
        scriptedAt_ = times_.size();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::chrono::steady_clock::time_point> Times() {
        std::lock_guard lock(mutex_);
        return times_;
    }
    // The query parameters of each request so far.
    std::vector<httplib::Params> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t Count() {
        std::lock_guard lock(mutex_);
        return times_.size();
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Reply> replies_;
    size_t scriptedAt_ = 0;
    std::vector<std::chrono::steady_clock::time_point> times_;
    std::vector<httplib::Params> requests_;
};

} // namespace bramble::test
