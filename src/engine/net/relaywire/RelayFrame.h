#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

// Frames spoken between a relay and its clients, one per ENet packet on channel 0. Requests are
// padded to kRelayRequestSize so no reply is ever larger than the request that caused it.
enum class RelayFrameType : uint8_t {
    CreateAllocation = 0x01, // client: maxConnections
    JoinByCode = 0x02,       // client: the code as typed
    Bind = 0x03,             // client: allocationId, token (host or visitor)
    Kick = 0x04,             // host: connectionId
    Data = 0x10,             // both ways: connectionId (0 = the host), opaque payload
    AllocationCreated = 0x81,
    JoinAccepted = 0x82,
    BindAccepted = 0x83,
    Refused = 0x84, // requestType, reason
    PeerJoined = 0x85,
    PeerLeft = 0x86,
    HostLeft = 0x87,
    Redirect = 0x88, // answer to JoinByCode: relayPort, relayHost; ask that relay instead
    HostAway = 0x89, // to visitors: the host's link dropped; the relay waits for it to come back
    HostBack = 0x8A, // to visitors: the host bound again
};

enum class RelayRefusal : uint8_t {
    Malformed = 1,
    NotFound = 2,
    Full = 3,
    TooManyAttempts = 4,
    BadToken = 5,
    NoCapacity = 6,
    BadRequest = 7,
    Unavailable = 8, // the fleet's registry cannot be reached; games already running go on
};

enum class RelayRole : uint8_t { Host = 1, Visitor = 2 };

// Sent with the cookie request; a relay refuses clients of another protocol version.
inline constexpr uint32_t kRelayProtocolMagic = 0x42524c32;
inline constexpr size_t kRelayRequestSize = 64;
inline constexpr size_t kRelayTokenSize = 32;
inline constexpr size_t kRelayMaxCodeBytes = 32;
// A redirect must fit in the padded request that asked for it.
inline constexpr size_t kRelayMaxRedirectHost = kRelayRequestSize - 4;
// A game message is at most 64 KiB; the frame adds the relay header and the session's counter
// and tag, which the slack covers.
inline constexpr size_t kRelayMaxMessage = 64 * 1024;
inline constexpr size_t kRelayMaxFrameSize = kRelayMaxMessage + 64;
inline constexpr size_t kRelayDataHeaderSize = 5;
inline constexpr size_t kRelayMaxPayload = kRelayMaxFrameSize - kRelayDataHeaderSize;

using RelayToken = std::array<uint8_t, kRelayTokenSize>;

// The data of a client's ENet goodbye when it leaves on purpose; a connection that ends without it
// (a time-out) keeps its place in the game for kRelayReconnectWindowMs so that it can bind again.
inline constexpr uint32_t kRelayLeaveOnPurpose = 0x4c454156;
inline constexpr uint64_t kRelayReconnectWindowMs = 20'000;
// A connection that acknowledges nothing for this long is taken for dropped (ENet's own limit is
// 30 s), so that the reconnect window starts soon after a network goes away.
inline constexpr uint32_t kRelayLinkTimeoutMs = 10'000;

// A decoded frame; payload points into the decoded bytes.
struct RelayFrame {
    RelayFrameType type = RelayFrameType::Data;
    uint8_t maxConnections = 0;
    uint8_t requestType = 0;
    RelayRefusal reason = RelayRefusal::Malformed;
    RelayRole role = RelayRole::Visitor;
    uint64_t allocationId = 0;
    uint32_t connectionId = 0;
    std::string code; // JoinByCode: as typed; AllocationCreated: the code
    std::string relayHost; // Redirect
    uint16_t relayPort = 0;
    RelayToken token{};
    // BindAccepted: where to send the datagrams the relay forwards, and the peer's slot and key.
    uint16_t forwardPort = 0;
    uint16_t forwardSlot = 0;
    std::array<uint8_t, 16> forwardKey{};
    std::span<const uint8_t> payload;
};

// Nothing (with a reason) for a frame of unknown type, a wrong length or out-of-range fields.
std::optional<RelayFrame> DecodeRelayFrame(std::span<const uint8_t> bytes, std::string* why = nullptr);

std::vector<uint8_t> EncodeCreateAllocation(uint8_t maxConnections);
// A code longer than kRelayMaxCodeBytes cannot be sent; the caller refuses it first.
std::vector<uint8_t> EncodeJoinByCode(std::string_view code);
std::vector<uint8_t> EncodeBind(uint64_t allocationId, const RelayToken& token);
std::vector<uint8_t> EncodeKick(uint32_t connectionId);
std::vector<uint8_t> EncodeData(uint32_t connectionId, std::span<const uint8_t> payload);
std::vector<uint8_t> EncodeAllocationCreated(uint64_t allocationId, uint8_t maxConnections,
                                             std::string_view code, const RelayToken& hostToken);
std::vector<uint8_t> EncodeJoinAccepted(uint64_t allocationId, const RelayToken& visitorToken);
std::vector<uint8_t> EncodeBindAccepted(RelayRole role, uint32_t connectionId, uint8_t maxConnections,
                                       uint16_t forwardPort, uint16_t forwardSlot,
                                       const std::array<uint8_t, 16>& forwardKey);
std::vector<uint8_t> EncodeRefused(RelayFrameType request, RelayRefusal reason);
std::vector<uint8_t> EncodePeerEvent(RelayFrameType type, uint32_t connectionId); // PeerJoined / PeerLeft
std::vector<uint8_t> EncodeHostLeft();
std::vector<uint8_t> EncodeHostAway();
std::vector<uint8_t> EncodeHostBack();
// A host longer than kRelayMaxRedirectHost cannot be sent; the relay refuses such names at start.
std::vector<uint8_t> EncodeRedirect(std::string_view relayHost, uint16_t relayPort);

// Writes the connection id of a Data frame in place (the relay rewrites it when forwarding).
void RewriteDataConnection(std::span<uint8_t> frame, uint32_t connectionId);

std::string_view RelayRefusalName(RelayRefusal reason);

} // namespace bramble
