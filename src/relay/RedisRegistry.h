#pragma once
#include "relay/RedisAddress.h"
#include "relay/RelayRegistry.h"
#include <memory>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

struct redisContext;
struct redisReply;

namespace bramble {

class Log;

// The registry of a fleet of relays, kept in Redis. A code is claimed with one atomic SET NX and
// lapses with a time to live unless its relay keeps it; failed joins are counted per minute with
// INCR on keys that expire. Calls are synchronous with a short time-out: a lost connection makes
// every call report "unavailable" at once, and Maintain reconnects about once a second.
class RedisRegistry : public RelayRegistry {
public:
    RedisRegistry(Log& log, RedisAddress address, std::string keyPrefix = "bramblecrest:");
    ~RedisRegistry() override;
    RedisRegistry(const RedisRegistry&) = delete;
    RedisRegistry& operator=(const RedisRegistry&) = delete;

    Claim ClaimCode(const std::string& code, const CodeHolder& holder, uint64_t ttlMs) override;
    bool KeepCode(const std::string& code, const CodeHolder& holder, uint64_t ttlMs) override;
    void ReleaseCode(const std::string& code, const CodeHolder& holder) override;
    std::optional<std::optional<CodeHolder>> FindCode(const std::string& code) override;
    std::optional<FailureCounts> Failures(const NetAddress& address, uint64_t nowMs) override;
    void RecordFailure(const NetAddress& address, uint64_t nowMs) override;
    void Maintain(uint64_t nowMs) override;
    bool Shared() const override { return true; }
    uint64_t Generation() const override { return generation_; }

    bool Connected() const { return context_ != nullptr; }

private:
    using Clock = std::chrono::steady_clock;
    struct ReplyDeleter {
        void operator()(redisReply* r) const;
    };
    using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

    bool EnsureConnected();
    // Nothing when the store cannot be reached (the connection is then dropped) or answers an error.
    Reply Run(std::initializer_list<std::string_view> args);
    void Lost(const std::string& why);
    std::string CodeKey(const std::string& code) const { return prefix_ + "code:" + code; }
    static std::string Encode(const CodeHolder& h);

    Log& log_;
    RedisAddress address_;
    std::string prefix_;
    redisContext* context_ = nullptr;
    Clock::time_point lastAttempt_{};
    bool everConnected_ = false, reportedDown_ = false;
    uint64_t generation_ = 0;
};

} // namespace bramble
