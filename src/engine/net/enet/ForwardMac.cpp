/*
 * Keys, writes and checks the short MAC stored right behind the header bytes it covers.
 */
#include "engine/net/enet/ForwardMac.h"
#include <sodium.h>

namespace bramble {

static_assert(kForwardKeySize == crypto_shorthash_KEYBYTES && kForwardMacSize == crypto_shorthash_BYTES);

ForwardKey NewForwardKey() {
    ForwardKey key;
    crypto_shorthash_keygen(key.data());
    return key;
}

void WriteForwardMac(const ForwardKey& key, std::span<uint8_t> datagram) {
    // A datagram too short for the header is left unchanged, with no error. Covered fields must be
    // final before this call, as a later change invalidates the MAC.
    if (datagram.size() < kForwardHeaderSize) return;
    crypto_shorthash(datagram.data() + kForwardMacCovers, datagram.data(), kForwardMacCovers, key.data());
}

bool CheckForwardMac(const ForwardKey& key, std::span<const uint8_t> datagram) {
    if (datagram.size() < kForwardHeaderSize) return false;
    uint8_t mac[kForwardMacSize];
    crypto_shorthash(mac, datagram.data(), kForwardMacCovers, key.data());
    // Compares in constant time, so timing does not show how many bytes matched.
    return sodium_memcmp(mac, datagram.data() + kForwardMacCovers, kForwardMacSize) == 0;
}

} // namespace bramble
