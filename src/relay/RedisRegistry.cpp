/*
 * Keeps join codes and failure counts in Redis, shared by several relays. The public operations
 * first call EnsureConnected, then send commands through Run, which drops the connection when no
 * answer comes. Checks that must be atomic with a write run as server-side scripts or as a single
 * SET NX. Expiry is left to Redis, so the caller's clock is not used here.
 */
#include "relay/RedisRegistry.h"
#include "engine/core/Log.h"
#include <charconv>
#include <hiredis/hiredis.h>
#include <vector>

namespace bramble {
namespace {

// Without this pause, calls made during an outage could each wait out the connect time-out.
constexpr auto kRetryEvery = std::chrono::milliseconds(1000);
constexpr timeval kTimeout{0, 250'000};
constexpr uint64_t kFailureWindowMs = 60'000;

// Makes the claim again when it lapsed (or the store restarted empty); extends it when it is ours.
constexpr const char* kKeepScript =
    "local v = redis.call('GET', KEYS[1]) "
    "if v == false then redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return 1 end "
    "if v == ARGV[1] then redis.call('PEXPIRE', KEYS[1], ARGV[2]) return 1 end "
    "return 0";
// Comparing before deleting keeps a relay whose claim lapsed from removing the claim of the code's
// next holder.
constexpr const char* kReleaseScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";
// One count per address, network and overall, each a window that starts with its first failure.
constexpr const char* kFailScript =
    "for i = 1, #KEYS do "
    "  if redis.call('INCR', KEYS[i]) == 1 then redis.call('PEXPIRE', KEYS[i], ARGV[1]) end "
    "end return 1";

// MGET returns counts as strings and scripts return integers; a missing key arrives as nil and
// gives 0.
int ToInt(const redisReply* r) {
    if (!r) return 0;
    if (r->type == REDIS_REPLY_INTEGER) return int(r->integer);
    if (r->type != REDIS_REPLY_STRING) return 0;
    int v = 0;
    std::from_chars(r->str, r->str + r->len, v);
    return v;
}

} // namespace

void RedisRegistry::ReplyDeleter::operator()(redisReply* r) const {
    freeReplyObject(r);
}

RedisRegistry::RedisRegistry(Log& log, RedisAddress address, std::string keyPrefix)
    : log_(log), address_(std::move(address)), prefix_(std::move(keyPrefix)) {
    EnsureConnected();
}

RedisRegistry::~RedisRegistry() {
    if (context_) redisFree(context_);
}

// Frees the connection, since hiredis cannot reuse a context after an error. The warning is
// written once per outage; reportedDown_ is cleared when a connection succeeds.
void RedisRegistry::Lost(const std::string& why) {
    if (context_) redisFree(context_);
    context_ = nullptr;
    if (!reportedDown_)
        log_.Warning(Str("registry: ", address_.ToString(), " cannot be reached (", why,
                         "); new games and joins are refused until it is back, running games go on"));
    reportedDown_ = true;
}

bool RedisRegistry::EnsureConnected() {
    if (context_) return true;
    const auto now = Clock::now();
    // The pause runs from the last attempt, not from the loss, so a connection that held for over
    // a second is retried on the next call.
    if (lastAttempt_ != Clock::time_point{} && now - lastAttempt_ < kRetryEvery) return false;
    lastAttempt_ = now;
    redisContext* c = redisConnectWithTimeout(address_.host.c_str(), address_.port, kTimeout);
    if (!c || c->err) {
        std::string why = c ? c->errstr : "out of memory";
        if (c) redisFree(c);
        Lost(why);
        return false;
    }
    redisSetTimeout(c, kTimeout);
    redisEnableKeepAlive(c);
    // Run uses context_, so it must be set before the PING that proves the server answers.
    context_ = c;
    Reply pong = Run({"PING"});
    if (!pong) return false;
    // Goes up once per successful connection, so a change shows that the link was renewed in
    // between.
    ++generation_;
    if (reportedDown_ || !everConnected_)
        log_.Info(Str("registry: connected to ", address_.ToString()));
    everConnected_ = true;
    reportedDown_ = false;
    return true;
}

// The views must stay valid until the command returns; temporaries in the caller's braced list do.
// Lengths are passed along, so arguments may hold spaces or zero bytes.
RedisRegistry::Reply RedisRegistry::Run(std::initializer_list<std::string_view> args) {
    if (!context_) return nullptr;
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (auto a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(redisCommandArgv(context_, int(argv.size()), argv.data(), lengths.data()));
    if (!r) {
        // The message becomes a std::string before Lost frees the context that holds it.
        Lost(context_->errstr[0] ? context_->errstr : "no answer");
        return nullptr;
    }
    Reply reply(r);
    // An error reply leaves the connection open, but callers see the same empty result as for a
    // lost one.
    if (reply->type == REDIS_REPLY_ERROR) {
        log_.Warning(Str("registry: ", address_.ToString(), " answered an error: ", std::string(r->str, r->len)));
        return nullptr;
    }
    return reply;
}

std::string RedisRegistry::Encode(const CodeHolder& h) {
    return h.relay + "|" + std::to_string(h.allocationId);
}

RelayRegistry::Claim RedisRegistry::ClaimCode(const std::string& code, const CodeHolder& holder, uint64_t ttlMs) {
    if (!EnsureConnected()) return Claim::Unavailable;
    // Redis rejects an expiry of zero, so the shortest is 1 ms.
    const std::string ttl = std::to_string(std::max<uint64_t>(1, ttlMs));
    Reply r = Run({"SET", CodeKey(code), Encode(holder), "NX", "PX", ttl});
    if (!r) return Claim::Unavailable;
    // SET with NX answers a status when it stored the key and nil when the key already existed.
    return r->type == REDIS_REPLY_STATUS ? Claim::Claimed : Claim::Taken;
}

// False means either that another holder has the code or that the store gave no usable answer.
bool RedisRegistry::KeepCode(const std::string& code, const CodeHolder& holder, uint64_t ttlMs) {
    if (!EnsureConnected()) return false;
    const std::string ttl = std::to_string(std::max<uint64_t>(1, ttlMs));
    Reply r = Run({"EVAL", kKeepScript, "1", CodeKey(code), Encode(holder), ttl});
    return r && ToInt(r.get()) == 1;
}

void RedisRegistry::ReleaseCode(const std::string& code, const CodeHolder& holder) {
    // A release that cannot be sent is left to the claim's time to live.
    if (!EnsureConnected()) return;
    Run({"EVAL", kReleaseScript, "1", CodeKey(code), Encode(holder)});
}

// The outer optional is empty when the store could not be asked, the inner one when the code has
// no readable holder.
std::optional<std::optional<CodeHolder>> RedisRegistry::FindCode(const std::string& code) {
    if (!EnsureConnected()) return std::nullopt;
    Reply r = Run({"GET", CodeKey(code)});
    if (!r) return std::nullopt;
    if (r->type != REDIS_REPLY_STRING) return std::optional<CodeHolder>{};
    std::string_view v(r->str, r->len);
    // Splits at the last bar, so a relay name may contain one: "a|b|7" gives relay "a|b" and
    // allocation 7.
    auto bar = v.rfind('|');
    CodeHolder h;
    if (bar == std::string_view::npos ||
        std::from_chars(v.data() + bar + 1, v.data() + v.size(), h.allocationId).ec != std::errc()) {
        log_.Warning(Str("registry: unreadable entry for code ", code, " ignored"));
        return std::optional<CodeHolder>{};
    }
    h.relay = std::string(v.substr(0, bar));
    return std::optional<CodeHolder>{h};
}

std::optional<FailureCounts> RedisRegistry::Failures(const NetAddress& address, uint64_t) {
    if (!EnsureConnected()) return std::nullopt;
    // Values come back in the order of the keys: address, prefix, overall.
    Reply r = Run({"MGET", prefix_ + "fail:a:" + address.AddressHex(), prefix_ + "fail:p:" + address.PrefixHex(),
                   prefix_ + "fail:g"});
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 3) return std::nullopt;
    return FailureCounts{ToInt(r->element[0]), ToInt(r->element[1]), ToInt(r->element[2])};
}

// The three counts rise in one script, so a key cannot be left counted without its expiry. A
// failure during an outage goes uncounted.
void RedisRegistry::RecordFailure(const NetAddress& address, uint64_t) {
    if (!EnsureConnected()) return;
    Run({"EVAL", kFailScript, "3", prefix_ + "fail:a:" + address.AddressHex(),
         prefix_ + "fail:p:" + address.PrefixHex(), prefix_ + "fail:g", std::to_string(kFailureWindowMs)});
}

void RedisRegistry::Maintain(uint64_t) {
    // A quiet relay notices a lost store here rather than on the next player's request.
    if (context_) {
        // If the PING fails, Run drops the connection and a later call reconnects.
        Run({"PING"});
        return;
    }
    EnsureConnected();
}

} // namespace bramble
