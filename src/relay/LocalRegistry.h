#pragma once
#include "relay/RelayRegistry.h"
#include "relay/SlidingWindowCounter.h"
#include <unordered_map>

namespace bramble {

// The registry of a relay that runs alone: everything in this process. Claims are released by the
// relay when their allocation closes, so they need no expiry of their own here.
class LocalRegistry : public RelayRegistry {
public:
    explicit LocalRegistry(size_t maxTrackedAddresses = 100'000);

    Claim ClaimCode(const std::string& code, const CodeHolder& holder, uint64_t ttlMs) override;
    bool KeepCode(const std::string& code, const CodeHolder& holder, uint64_t ttlMs) override;
    void ReleaseCode(const std::string& code, const CodeHolder& holder) override;
    std::optional<std::optional<CodeHolder>> FindCode(const std::string& code) override;
    std::optional<FailureCounts> Failures(const NetAddress& address, uint64_t nowMs) override;
    void RecordFailure(const NetAddress& address, uint64_t nowMs) override;
    void Maintain(uint64_t nowMs) override;
    bool Shared() const override { return false; }

    size_t TrackedAddresses() const { return addresses_.Keys(); }

private:
    std::unordered_map<std::string, CodeHolder> codes_;
    SlidingWindowCounter addresses_, prefixes_, global_;
};

} // namespace bramble
