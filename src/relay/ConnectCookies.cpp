/*
 * Makes and checks handshake cookies by hashing address, port and epoch with a random key, storing
 * nothing per sender.
 */
#include "relay/ConnectCookies.h"
#include <cstring>
#include <sodium.h>

namespace bramble {

ConnectCookies::ConnectCookies() {
    static_assert(sizeof key_ == crypto_shorthash_KEYBYTES);
    randombytes_buf(key_.data(), key_.size());
}

uint32_t ConnectCookies::ForEpoch(uint32_t host, uint16_t port, uint64_t epoch) const {
    // 4 + 2 + 8 bytes, copied one by one so that no struct padding enters the hash.
    uint8_t in[14];
    std::memcpy(in, &host, 4);
    std::memcpy(in + 4, &port, 2);
    std::memcpy(in + 6, &epoch, 8);
    uint8_t out[crypto_shorthash_BYTES];
    crypto_shorthash(out, in, sizeof in, key_.data());
    uint32_t cookie;
    std::memcpy(&cookie, out, 4);
    return cookie;
}

uint32_t ConnectCookies::Make(uint32_t host, uint16_t port, uint64_t nowMs) const {
    return ForEpoch(host, port, nowMs / kEpochMs);
}

bool ConnectCookies::Check(uint32_t cookie, uint32_t host, uint16_t port, uint64_t nowMs) const {
    const uint64_t epoch = nowMs / kEpochMs;
    if (ForEpoch(host, port, epoch) == cookie) return true;
    // A cookie from 19,999 ms (epoch 1) passes until 29,999 ms. At epoch 0 the subtraction would
    // wrap.
    return epoch > 0 && ForEpoch(host, port, epoch - 1) == cookie;
}

} // namespace bramble
