/*
 * Turns peer addresses into 16-byte form and derives the binary and hex keys under which failures
 * are counted.
 */
#include "relay/NetAddress.h"

namespace bramble {
namespace {

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

} // namespace

NetAddress NetAddress::FromIPv4(uint32_t networkOrder) {
    NetAddress a;
    a.bytes[10] = 0xff;
    a.bytes[11] = 0xff;
    // The input is already in network order, so its bytes are copied as they lie in memory.
    const auto* b = reinterpret_cast<const uint8_t*>(&networkOrder);
    for (int i = 0; i < 4; ++i)
        a.bytes[12 + i] = b[i];
    a.v4 = true;
    return a;
}

NetAddress NetAddress::FromIPv6(const std::array<uint8_t, 16>& bytes) {
    NetAddress a;
    a.bytes = bytes;
    a.v4 = false;
    return a;
}

// The leading letter keeps address keys apart from prefix keys, which start with 4 or 6.
std::string NetAddress::AddressKey() const {
    return std::string("a") + std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string NetAddress::PrefixKey() const {
    // /24 of IPv4 is the first 15 bytes of the mapped form; /64 of IPv6 the first 8.
    const size_t n = v4 ? 15 : 8;
    return std::string(v4 ? "4" : "6") + std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

std::string NetAddress::AddressHex() const {
    return Hex(AddressKey());
}

std::string NetAddress::PrefixHex() const {
    return Hex(PrefixKey());
}

} // namespace bramble
