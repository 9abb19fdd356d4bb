#pragma once
#include <array>
#include <cstdint>

namespace bramble {

// Stateless cookies for the connect handshake: a keyed hash of the sender's address, port and the
// current 10-second epoch. A cookie is good for the epoch it was made in and the next, so checking
// needs nothing but the key.
class ConnectCookies {
public:
    ConnectCookies(); // a fresh random key

    uint32_t Make(uint32_t host, uint16_t port, uint64_t nowMs) const;
    bool Check(uint32_t cookie, uint32_t host, uint16_t port, uint64_t nowMs) const;

    static constexpr uint64_t kEpochMs = 10'000;

private:
    uint32_t ForEpoch(uint32_t host, uint16_t port, uint64_t epoch) const;

    std::array<uint8_t, 16> key_{};
};

} // namespace bramble
