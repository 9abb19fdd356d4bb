#include "relay/LocalRegistry.h"

namespace bramble {
namespace {

constexpr uint64_t kMinute = 60'000;
// Enough events per key to tell that any sane limit is used up.
constexpr size_t kCountCap = 4096;

} // namespace

LocalRegistry::LocalRegistry(size_t maxTrackedAddresses)
    : addresses_(kMinute, kCountCap, maxTrackedAddresses), prefixes_(kMinute, kCountCap, maxTrackedAddresses),
      global_(kMinute, kCountCap, 1) {}

RelayRegistry::Claim LocalRegistry::ClaimCode(const std::string& code, const CodeHolder& holder, uint64_t) {
    return codes_.emplace(code, holder).second ? Claim::Claimed : Claim::Taken;
}

bool LocalRegistry::KeepCode(const std::string& code, const CodeHolder& holder, uint64_t) {
    auto [it, added] = codes_.emplace(code, holder);
    return added || it->second == holder;
}

void LocalRegistry::ReleaseCode(const std::string& code, const CodeHolder& holder) {
    auto it = codes_.find(code);
    if (it != codes_.end() && it->second == holder) codes_.erase(it);
}

std::optional<std::optional<CodeHolder>> LocalRegistry::FindCode(const std::string& code) {
    auto it = codes_.find(code);
    if (it == codes_.end()) return std::optional<CodeHolder>{};
    return std::optional<CodeHolder>{it->second};
}

std::optional<FailureCounts> LocalRegistry::Failures(const NetAddress& address, uint64_t nowMs) {
    FailureCounts c;
    c.address = addresses_.Count(address.AddressKey(), nowMs);
    c.prefix = prefixes_.Count(address.PrefixKey(), nowMs);
    c.global = global_.Count("", nowMs);
    // When the table is full of addresses nobody new can be told apart, so a new address counts
    // as one that used its allowance until the next prune makes room.
    if (c.address == 0 && addresses_.Full()) c.address = int(kCountCap);
    return c;
}

void LocalRegistry::RecordFailure(const NetAddress& address, uint64_t nowMs) {
    addresses_.Add(address.AddressKey(), nowMs);
    prefixes_.Add(address.PrefixKey(), nowMs);
    global_.Add("", nowMs);
}

void LocalRegistry::Maintain(uint64_t nowMs) {
    addresses_.Prune(nowMs);
    prefixes_.Prune(nowMs);
    global_.Prune(nowMs);
}

} // namespace bramble
