// Relay frames arrive from anyone who can reach the relay's port.
#include "FuzzCheck.h"
#include "SlowInputGuard.h"
#include "engine/net/relaywire/RelayFrame.h"
#include "engine/net/relaywire/RelayHandshake.h"
#include <cstdlib>
#include <vector>

using namespace bramble;

namespace {

// Gives each input to two decoders, first as a relay frame and then as a handshake datagram, and
// aborts as soon as a property breaks. Whatever is accepted must fit its size limit and survive
// being encoded and decoded again, while a refused frame must come with a reason. The time guard
// opens first, so it covers both halves.
void Check(bool ok, const char* what) {
    FuzzCheck(ok, "relay frame round trip", what);
}

// What the decoder accepted must encode back to a frame that decodes to the same fields.
void RoundTrip(const RelayFrame& f) {
    std::vector<uint8_t> again;
    // Each encoder takes only the fields its own type carries; the two peer events share one and
    // pass the type along.
    switch (f.type) {
    case RelayFrameType::CreateAllocation:
        again = EncodeCreateAllocation(f.maxConnections);
        break;
    case RelayFrameType::JoinByCode:
        again = EncodeJoinByCode(f.code);
        break;
    case RelayFrameType::Bind:
        again = EncodeBind(f.allocationId, f.token);
        break;
    case RelayFrameType::Kick:
        again = EncodeKick(f.connectionId);
        break;
    case RelayFrameType::Data:
        again = EncodeData(f.connectionId, f.payload);
        break;
    case RelayFrameType::AllocationCreated:
        again = EncodeAllocationCreated(f.allocationId, f.maxConnections, f.code, f.token);
        break;
    case RelayFrameType::JoinAccepted:
        again = EncodeJoinAccepted(f.allocationId, f.token);
        break;
    case RelayFrameType::BindAccepted:
        again = EncodeBindAccepted(f.role, f.connectionId, f.maxConnections, f.forwardPort, f.forwardSlot, f.forwardKey);
        break;
    case RelayFrameType::Refused:
        again = EncodeRefused(RelayFrameType(f.requestType), f.reason);
        break;
    case RelayFrameType::PeerJoined:
    case RelayFrameType::PeerLeft:
        again = EncodePeerEvent(f.type, f.connectionId);
        break;
    case RelayFrameType::HostLeft:
        again = EncodeHostLeft();
        break;
    case RelayFrameType::HostAway:
        again = EncodeHostAway();
        break;
    case RelayFrameType::HostBack:
        again = EncodeHostBack();
        break;
    case RelayFrameType::Redirect:
        again = EncodeRedirect(f.relayHost, f.relayPort);
        break;
    }
    auto g = DecodeRelayFrame(again);
    // Has to come before the field checks, which read through g; a failed check aborts, so they
    // never see an empty result.
    Check(g.has_value(), "re-encoded frame refused");
    // One list serves all types, so a field that a type does not carry must also come out the same
    // from both decodes.
    Check(g->type == f.type && g->maxConnections == f.maxConnections && g->allocationId == f.allocationId &&
              g->connectionId == f.connectionId && g->code == f.code && g->token == f.token &&
              g->relayHost == f.relayHost && g->relayPort == f.relayPort,
          "fields changed");
    Check(std::vector<uint8_t>(g->payload.begin(), g->payload.end()) ==
              std::vector<uint8_t>(f.payload.begin(), f.payload.end()),
          "payload changed");
    // Runs last because it changes the encoded bytes in place. XOR with a non-zero mask always
    // gives a different id, for example 0 becomes 0x5a5a5a5a, so a rewrite that did nothing would
    // be caught.
    if (f.type == RelayFrameType::Data) {
        RewriteDataConnection(again, f.connectionId ^ 0x5a5a5a5au);
        Check(DecodeRelayFrame(again)->connectionId == (f.connectionId ^ 0x5a5a5a5au), "rewrite failed");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SlowInputGuard guard;
    std::string why;
    auto f = DecodeRelayFrame({data, size}, &why);
    if (f) {
        Check(size <= kRelayMaxFrameSize, "oversized frame accepted");
        RoundTrip(*f);
    } else {
        Check(!why.empty(), "refusal without a reason");
    }
    // The same bytes as a handshake datagram, which reaches the relay before any connection does.
    if (auto h = DecodeHandshake({data, size})) {
        Check(size <= kRelayRequestSize, "oversized handshake accepted");
        // Encodes by kind, with anything that is neither a cookie request nor a cookie encoded as
        // busy; the kind comparison below would expose a wrong match.
        auto again = h->kind == HandshakeKind::CookieRequest ? EncodeCookieRequest(h->protocol)
                     : h->kind == HandshakeKind::Cookie      ? EncodeCookie(h->cookie)
                                                             : EncodeBusy();
        auto g = DecodeHandshake(again);
        Check(g && g->kind == h->kind && g->protocol == h->protocol && g->cookie == h->cookie,
              "handshake round trip changed");
    }
    return 0;
}
