#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace bramble {

// A peer's address as the relay limits it: the address itself and the network it belongs to (the
// /24 of an IPv4 address, the /64 of an IPv6 one, which is what one subscriber usually holds).
struct NetAddress {
    std::array<uint8_t, 16> bytes{}; // IPv6, or IPv4 mapped into ::ffff:0:0/96
    bool v4 = true;

    // ENet's host field: IPv4 in network order.
    static NetAddress FromIPv4(uint32_t networkOrder);
    static NetAddress FromIPv6(const std::array<uint8_t, 16>& bytes);

    // Keys for counting; the two kinds never equal one another.
    std::string AddressKey() const;
    std::string PrefixKey() const;
    // Printable keys, for a registry that stores them as text.
    std::string AddressHex() const;
    std::string PrefixHex() const;
    bool SamePrefix(const NetAddress& other) const { return PrefixKey() == other.PrefixKey(); }
    bool operator==(const NetAddress&) const = default;
};

} // namespace bramble
