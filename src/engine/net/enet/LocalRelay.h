#pragma once
#include <cstdint>

namespace bramble {

// A relay running inside the host's own process, for play on one machine or a LAN without a relay
// server. The online services step it from the main thread; the relay itself lives in src/relay and
// is handed over through OnlineServices::SetLocalRelayFactory.
class LocalRelay {
public:
    virtual ~LocalRelay() = default;
    virtual uint16_t Port() const = 0;
    // Handles whatever arrived; never blocks.
    virtual void Step() = 0;
};

} // namespace bramble
