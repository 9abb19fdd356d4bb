#pragma once
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace bramble {

// The messages host and clients exchange. A packet is a batch of messages, each preceded by its
// varint length; the first byte of a message is its type. Decoding needs nothing but this file,
// so the decoder can be fuzzed on its own.
inline constexpr uint32_t kNetProtocolVersion = 4;
inline constexpr size_t kMaxNetPacket = 64 * 1024;
inline constexpr size_t kMaxTemplateName = 256;
inline constexpr size_t kMaxSceneName = 256;

enum class NetMessageType : uint8_t {
    Hello = 1,     // client -> host: protocol and remote-call table checksum
    Welcome,       // host -> client: the client id given to it
    Refuse,        // host -> client: why the join was refused
    SceneLoad,     // host -> client: load this scene
    Spawn,         // host -> client
    Despawn,       // host -> client
    SyncDone,      // host -> client: everything that existed at the join has been sent
    ServerCall,    // client -> host
    ClientCall,    // host -> client
    VarUpdate,     // host -> client
    Ownership,     // host -> client
    Parent,        // host -> client
    TransformState // both ways: authority -> others
};

// Where a spawned object hangs.
enum class NetParentKind : uint8_t {
    Root = 0,
    Object = 1, // under another network object
    Keep = 2,   // a scene-placed object staying under its scene parent
};

struct HelloMsg {
    uint32_t protocol = kNetProtocolVersion;
    uint64_t checksum = 0;
};
struct WelcomeMsg {
    uint64_t clientId = 0;
};
struct RefuseMsg {
    std::string reason;
};
struct SceneLoadMsg {
    std::string scene;
};
struct SpawnMsg {
    uint64_t objectId = 0;
    uint32_t sceneIndex = 0; // 1-based place among the scene's network objects; 0 = from a template
    std::string templateName;
    uint64_t ownerClientId = 0;
    bool isPlayerObject = false;
    bool destroyWithScene = true;
    NetParentKind parentKind = NetParentKind::Root;
    uint64_t parentId = 0;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
    std::span<const uint8_t> state; // per component: varint length, then its values
};
struct DespawnMsg {
    uint64_t objectId = 0;
    bool destroy = true;
};
struct SyncDoneMsg {};
// A call names its method by slot, its 1-based place in the component's table in wire-id order
// (one byte where the wire id takes four); both ends agree on it because the join compares the
// tables. Slot 0 carries the wire id itself, for a type the tables do not cover.
struct CallMsg {
    bool toServer = true;
    uint64_t objectId = 0;
    uint32_t component = 0;
    uint32_t wireId = 0; // with slot 0
    std::span<const uint8_t> args;
    uint32_t slot = 0;
};
struct VarUpdateMsg {
    uint64_t objectId = 0;
    uint32_t component = 0;
    uint32_t var = 0;
    std::span<const uint8_t> value;
};
struct OwnershipMsg {
    uint64_t objectId = 0;
    uint64_t ownerClientId = 0;
};
struct ParentMsg {
    uint64_t objectId = 0;
    NetParentKind kind = NetParentKind::Root;
    uint64_t parentId = 0;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
};
// Sent unsequenced unless it teleports or settles: the sequence lets a device drop a state that
// arrives after a newer one. kSettled is the full pose, sent reliably once the object stops.
// parentId is the network object the local pose was written under (0: none), so a pose from
// before a reparent is not read as relative to the new parent.
struct TransformStateMsg {
    enum Flags : uint8_t { kPosition = 1, kRotation = 2, kScale = 4, kTeleport = 8, kSettled = 16 };
    uint64_t objectId = 0;
    uint8_t flags = 0;
    uint32_t sequence = 0;
    uint64_t parentId = 0;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
};

using NetMessage =
    std::variant<HelloMsg, WelcomeMsg, RefuseMsg, SceneLoadMsg, SpawnMsg, DespawnMsg, SyncDoneMsg, CallMsg,
                 VarUpdateMsg, OwnershipMsg, ParentMsg, TransformStateMsg>;

void EncodeNetMessage(const NetMessage& message, WireWriter& out);
// Decodes one whole message; false (with a reason) when it is malformed, truncated or has
// bytes left over. Spans in the result point into data.
bool DecodeNetMessage(std::span<const uint8_t> data, NetMessage& out, std::string& error);
const char* NetMessageName(NetMessageType type);

// Splits a packet into its messages; false (with a reason) when the framing is broken, in which
// case nothing of the packet should be used.
bool SplitNetPacket(std::span<const uint8_t> packet, std::vector<std::span<const uint8_t>>& messages,
                    std::string& error);

// Collects the messages for one peer into packets of at most maxPacket bytes.
class NetBatch {
public:
    NetBatch() = default;
    explicit NetBatch(size_t maxPacket) : maxPacket_(maxPacket) {}
    // False when the message alone cannot fit in a packet.
    bool Append(std::span<const uint8_t> message);
    bool Empty() const { return packets_.empty(); }
    // The finished packets, in order; the batch is empty afterwards.
    std::vector<std::vector<uint8_t>> Take();

private:
    size_t maxPacket_ = kMaxNetPacket;
    std::vector<std::vector<uint8_t>> packets_;
};

} // namespace bramble
