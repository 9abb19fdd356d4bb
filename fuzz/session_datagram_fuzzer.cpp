// Session datagrams come from the other end of a relay link, which may be anyone holding a token.
// The same bytes also drive the replay window, checked against a plain model of what it must do.
#include "FuzzCheck.h"
#include "SlowInputGuard.h"
#include "engine/net/relaywire/ReplayWindow.h"
#include "engine/net/relaywire/SessionDatagram.h"
#include <cstdio>
#include <cstdlib>
#include <set>

using namespace bramble;

namespace {

void Check(bool ok, const char* what) {
    FuzzCheck(ok, "session layer", what);
}

void DriveReplayWindow(const uint8_t* data, size_t size) {
    ReplayWindow w;
    std::set<uint64_t> seen;
    uint64_t highest = 0;
    uint64_t base = 1;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const uint8_t op = data[i];
        const uint64_t delta = uint64_t(data[i + 1]) | uint64_t(data[i + 2]) << 8;
        uint64_t c = op & 1 ? base + delta : (base > delta ? base - delta : 0);
        if (op & 2) c <<= (op >> 2) & 31; // far jumps now and then
        if (op & 0x80) base = c;
        const bool inWindow = c > highest || (c != 0 && highest / 64 - c / 64 < ReplayWindow::kSize / 64);
        const bool expected = c != 0 && inWindow && !seen.contains(c);
        Check(w.Check(c) == expected, "check disagrees with the model");
        if (op & 0x40) continue; // checked only, as for a datagram whose tag failed
        w.Accept(c);
        if (expected) {
            seen.insert(c);
            if (c > highest) highest = c;
        }
        Check(!w.Check(c), "accepted counter still acceptable");
        Check(w.Highest() == highest, "highest counter wrong");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SlowInputGuard guard;
    std::string why;
    auto d = DecodeSessionDatagram({data, size}, &why);
    if (d) {
        if (d->type == SessionType::Data) {
            Check(d->counter != 0, "counter zero accepted");
            Check(d->header.size() == kSessionDataHeaderSize, "header size");
            Check(d->ciphertext.size() >= kSessionTagSize, "short ciphertext accepted");
            Check(d->header.size() + d->ciphertext.size() == size, "bytes lost");
        } else {
            Check(size == kSessionHandshakeSize, "handshake size");
            Check(EncodeSessionHandshake(d->type, d->handshake) == std::vector<uint8_t>(data, data + size),
                  "handshake round trip");
        }
    } else {
        Check(!why.empty(), "refusal without a reason");
    }
    DriveReplayWindow(data, size);
    return 0;
}
