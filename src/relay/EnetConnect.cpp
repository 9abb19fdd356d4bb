/*
 * Recognises and builds the raw datagram that opens an ENet connection. The reader checks length,
 * peer id and command before it touches the connect data, and the builder writes the same layout
 * in its shortest form, so what it builds for a given value reads back as that value. Both convert
 * between host and network byte order, so callers deal in host-order numbers.
 */
#include "relay/EnetConnect.h"
#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <enet/enet.h>

namespace bramble {

std::optional<uint32_t> ReadEnetConnectData(std::span<const uint8_t> d) {
    if (d.size() < 2) return std::nullopt;
    const uint16_t header = uint16_t(d[0] << 8 | d[1]);
    if ((header & 0x0FFF) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return std::nullopt;
    // The header grows by a two-byte time when its flag is set: 0x8FFF puts the command at offset
    // 4, 0x0FFF at offset 2.
    const size_t start = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    if (d.size() < start + sizeof(ENetProtocolConnect) ||
        (d[start] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return std::nullopt;
    // Copied out bytewise because the field may lie unaligned in the datagram.
    uint32_t data;
    std::memcpy(&data, &d[start + offsetof(ENetProtocolConnect, data)], 4);
    return ntohl(data);
}

std::vector<uint8_t> MakeEnetConnect(uint32_t data) {
    std::vector<uint8_t> out(2 + sizeof(ENetProtocolConnect), 0);
    out[0] = 0x0f; // no sent time, no session, peer id 0xFFF
    out[1] = 0xff;
    ENetProtocolConnect c{};
    c.header.command = uint8_t(ENET_PROTOCOL_COMMAND_CONNECT) | uint8_t(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
    c.header.channelID = 0xff;
    c.header.reliableSequenceNumber = htons(1);
    c.mtu = htonl(1392);
    c.windowSize = htonl(32768);
    c.channelCount = htonl(1);
    c.packetThrottleInterval = htonl(5000);
    c.packetThrottleAcceleration = htonl(2);
    c.packetThrottleDeceleration = htonl(2);
    c.connectID = htonl(0x12345678);
    c.data = htonl(data);
    std::memcpy(out.data() + 2, &c, sizeof c);
    return out;
}

} // namespace bramble
