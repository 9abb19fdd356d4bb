/*
 * Converts an announcement to the bytes of one datagram and back. The layout is four magic bytes,
 * a version byte, the 8-byte instance, the port with its high byte first, then the code and the
 * name, each behind a length byte. Encode shortens text that is too long, while Decode refuses it,
 * along with an empty code, a zero port or unprintable text.
 */
#include "engine/net/lan/LanAnnouncement.h"

namespace bramble {

namespace {
constexpr uint8_t kMagic[4] = {'L', 'A', 'N', 'G'};
constexpr uint8_t kVersion = 1;

// Printable ASCII only: what is shown in a list and typed back as a code.
bool Printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}
} // namespace

std::vector<uint8_t> LanAnnouncement::Encode() const {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    out.push_back(kVersion);
    out.insert(out.end(), instance.begin(), instance.end());
    out.push_back(uint8_t(relayPort >> 8));
    out.push_back(uint8_t(relayPort & 0xff));
    std::string c = code.substr(0, kMaxCode), n = name.substr(0, kMaxName);
    out.push_back(uint8_t(c.size()));
    out.insert(out.end(), c.begin(), c.end());
    out.push_back(uint8_t(n.size()));
    out.insert(out.end(), n.begin(), n.end());
    return out;
}

std::optional<LanAnnouncement> LanAnnouncement::Decode(std::span<const uint8_t> d, std::string* why) {
    auto fail = [why](const char* reason) -> std::optional<LanAnnouncement> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // The lower bound is 17 bytes, the size with both texts empty, so the fixed offsets up to the
    // port need no checks of their own.
    if (d.size() < 4 + 1 + 8 + 2 + 2 || d.size() > kMaxBytes) return fail("wrong size");
    if (!std::equal(kMagic, kMagic + 4, d.begin())) return fail("not an announcement");
    if (d[4] != kVersion) return fail("another version");
    LanAnnouncement a;
    size_t at = 5;
    std::copy(d.begin() + 5, d.begin() + 13, a.instance.begin());
    at = 13;
    a.relayPort = uint16_t(d[at] << 8 | d[at + 1]);
    at += 2;
    // Reads one length byte and that many characters, moving at past them. A false result ends the
    // decoding, so at is not used after a failed read.
    auto text = [&](size_t max, std::string& out) {
        if (at >= d.size()) return false;
        size_t n = d[at++];
        if (n > max || at + n > d.size()) return false;
        out.assign(reinterpret_cast<const char*>(d.data() + at), n);
        at += n;
        return Printable(out);
    };
    if (!text(kMaxCode, a.code) || a.code.empty()) return fail("bad code");
    if (!text(kMaxName, a.name)) return fail("bad name");
    if (at != d.size()) return fail("trailing bytes");
    if (a.relayPort == 0) return fail("no relay port");
    return a;
}

} // namespace bramble
