/*
 * Reads and writes the fixed header in front of a forwarded datagram, in the same field order both
 * ways: two tag bytes, slot, connection, counter, MAC. The MAC is only carried here, not checked.
 */
#include "engine/net/relaywire/ForwardDatagram.h"
#include "engine/net/relaywire/ByteReader.h"
#include "engine/net/relaywire/ByteWriter.h"

namespace bramble {

bool IsForwardDatagram(std::span<const uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == kForwardTag0 && bytes[1] == kForwardTag1;
}

std::optional<ForwardHeader> DecodeForwardHeader(std::span<const uint8_t> bytes) {
    if (!IsForwardDatagram(bytes) || bytes.size() < kForwardHeaderSize || bytes.size() > kForwardMaxDatagram)
        return std::nullopt;
    ForwardHeader h;
    ByteReader r(bytes.subspan(2));
    // The results need no checks: the length test above already guarantees all 24 header bytes.
    r.U16(h.slot);
    r.U32(h.connection);
    r.U64(h.counter);
    r.Bytes(h.mac.data(), h.mac.size());
    return h;
}

void EncodeForwardHeader(const ForwardHeader& h, std::vector<uint8_t>& out) {
    out.clear();
    ByteWriter w(out);
    w.U8(kForwardTag0);
    w.U8(kForwardTag1);
    w.U16(h.slot);
    w.U32(h.connection);
    w.U64(h.counter);
    w.Bytes(h.mac);
}

} // namespace bramble
