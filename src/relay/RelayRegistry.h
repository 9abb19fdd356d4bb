#pragma once
#include "relay/NetAddress.h"
#include <cstdint>
#include <optional>
#include <string>

namespace bramble {

// Which relay holds a join code's allocation: "host:port" as visitors reach it.
struct CodeHolder {
    std::string relay;
    uint64_t allocationId = 0;
    bool operator==(const CodeHolder&) const = default;
};

// Failed joins in the last minute from an address, its network and everywhere.
struct FailureCounts {
    int address = 0, prefix = 0, global = 0;
};

// Join codes and failed-join counts: one relay's own (LocalRegistry), or shared by a fleet of
// relays (RedisRegistry). Calls that need the shared store say when it cannot be reached.
class RelayRegistry {
public:
    enum class Claim { Claimed, Taken, Unavailable };

    virtual ~RelayRegistry() = default;
    // A code is claimed by one relay only; the claim lapses after ttlMs unless kept.
    virtual Claim ClaimCode(const std::string& code, const CodeHolder& holder, uint64_t ttlMs) = 0;
    // Extends this holder's claim, making it again when the store lost it; false when the store
    // cannot be reached or another holder has the code now.
    virtual bool KeepCode(const std::string& code, const CodeHolder& holder, uint64_t ttlMs) = 0;
    // Removes the claim if it is still this holder's.
    virtual void ReleaseCode(const std::string& code, const CodeHolder& holder) = 0;
    // Outer nothing: the store cannot be reached; inner nothing: no such code.
    virtual std::optional<std::optional<CodeHolder>> FindCode(const std::string& code) = 0;
    virtual std::optional<FailureCounts> Failures(const NetAddress& address, uint64_t nowMs) = 0;
    virtual void RecordFailure(const NetAddress& address, uint64_t nowMs) = 0;
    // Called about once a second: forgets what expired, reconnects a lost store.
    virtual void Maintain(uint64_t nowMs) = 0;
    virtual bool Shared() const = 0;
    // Goes up each time the store is reached again after being lost (or restarted empty), so the
    // relay knows to tell it again about every code it holds.
    virtual uint64_t Generation() const { return 0; }
};

} // namespace bramble
