#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace bramble {

// The datagram with which an ENet client opens a connection: peer id "none yet", one CONNECT
// command whose connect data carries the relay's cookie.
//
// The connect data of such a datagram; nothing when it is not a connect (or too short to be one).
std::optional<uint32_t> ReadEnetConnectData(std::span<const uint8_t> datagram);
// A connect as ENet writes one, for tests and load tools that act as a client who never finishes.
std::vector<uint8_t> MakeEnetConnect(uint32_t data);

} // namespace bramble
