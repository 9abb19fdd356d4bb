#pragma once
#include "engine/net/relaywire/ForwardDatagram.h"
#include <span>

namespace bramble {

// The MAC over a forwarded datagram's header, under the key the relay gave its sender at bind
// (keyed SipHash: a few nanoseconds, so checking it costs the relay next to nothing).
ForwardKey NewForwardKey();
void WriteForwardMac(const ForwardKey& key, std::span<uint8_t> datagram);
// False for a datagram shorter than the header or whose MAC does not match.
bool CheckForwardMac(const ForwardKey& key, std::span<const uint8_t> datagram);

} // namespace bramble
