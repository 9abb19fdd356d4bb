/*
 * Turns message structs into bytes and back, and packs the bytes into packets. Encoding writes a
 * type byte and then the fields in a fixed order; decoding switches on that byte and reads the
 * same order, so the two sides must change together. NetBatch::Append puts a length before each
 * encoded message and fills packets up to a limit. SplitNetPacket undoes that framing and gives
 * spans that DecodeNetMessage can take one at a time. Bad input ends in false with a text in
 * error.
 */
#include "engine/net/NetMessage.h"
#include <type_traits>

namespace bramble {

namespace {

void WritePose(WireWriter& w, const Vector3& p, const Quaternion& r, const Vector3& s) {
    w.Vec3(p);
    w.Quat(r);
    w.Vec3(s);
}

bool ReadPose(WireReader& r, Vector3& p, Quaternion& q, Vector3& s) {
    return r.Vec3(p) && r.Quat(q) && r.Vec3(s);
}

bool ReadParentKind(WireReader& r, NetParentKind& kind) {
    uint8_t k = 0;
    // Checked before the cast, so no value above Keep becomes a NetParentKind; a kind added after
    // Keep would be refused until this limit moves.
    if (!r.U8(k) || k > uint8_t(NetParentKind::Keep)) return r.Fail();
    kind = NetParentKind(k);
    return true;
}

// Counts the bytes of a packed integer at seven bits each: 0 to 127 take 1, and 300 becomes 2
// after one shift, so it takes 2. Append relies on this matching what VarU writes, or a packet
// could pass its limit.
size_t VarLength(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

} // namespace

const char* NetMessageName(NetMessageType type) {
    switch (type) {
    case NetMessageType::Hello:
        return "hello";
    case NetMessageType::Welcome:
        return "welcome";
    case NetMessageType::Refuse:
        return "refuse";
    case NetMessageType::SceneLoad:
        return "scene load";
    case NetMessageType::Spawn:
        return "spawn";
    case NetMessageType::Despawn:
        return "despawn";
    case NetMessageType::SyncDone:
        return "sync done";
    case NetMessageType::ServerCall:
        return "server call";
    case NetMessageType::ClientCall:
        return "client call";
    case NetMessageType::VarUpdate:
        return "variable update";
    case NetMessageType::Ownership:
        return "ownership";
    case NetMessageType::Parent:
        return "parent";
    case NetMessageType::TransformState:
        return "transform";
    }
    return "unknown";
}

void EncodeNetMessage(const NetMessage& message, WireWriter& w) {
    std::visit(
        [&w](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, HelloMsg>) {
                w.U8(uint8_t(NetMessageType::Hello));
                w.VarU(m.protocol);
                w.VarU(m.checksum);
            } else if constexpr (std::is_same_v<M, WelcomeMsg>) {
                w.U8(uint8_t(NetMessageType::Welcome));
                w.VarU(m.clientId);
            } else if constexpr (std::is_same_v<M, RefuseMsg>) {
                w.U8(uint8_t(NetMessageType::Refuse));
                w.Text(m.reason);
            } else if constexpr (std::is_same_v<M, SceneLoadMsg>) {
                w.U8(uint8_t(NetMessageType::SceneLoad));
                w.Text(m.scene);
            } else if constexpr (std::is_same_v<M, SpawnMsg>) {
                w.U8(uint8_t(NetMessageType::Spawn));
                w.VarU(m.objectId);
                w.VarU(m.sceneIndex);
                w.Text(m.templateName);
                w.VarU(m.ownerClientId);
                w.Bool(m.isPlayerObject);
                w.Bool(m.destroyWithScene);
                w.U8(uint8_t(m.parentKind));
                // The id is written just for an Object parent; the decoder decides by the kind, so
                // the kind must come first.
                if (m.parentKind == NetParentKind::Object) w.VarU(m.parentId);
                WritePose(w, m.position, m.rotation, m.scale);
                // State goes last and without a length, since the decoder takes the rest of the
                // message as state; a field added after it would be swallowed.
                w.Bytes(m.state.data(), m.state.size());
            } else if constexpr (std::is_same_v<M, DespawnMsg>) {
                w.U8(uint8_t(NetMessageType::Despawn));
                w.VarU(m.objectId);
                w.Bool(m.destroy);
            } else if constexpr (std::is_same_v<M, SyncDoneMsg>) {
                w.U8(uint8_t(NetMessageType::SyncDone));
            } else if constexpr (std::is_same_v<M, CallMsg>) {
                // The direction has no field of its own: the type byte carries it and the decoder
                // sets toServer from it.
                w.U8(uint8_t(m.toServer ? NetMessageType::ServerCall : NetMessageType::ClientCall));
                w.VarU(m.objectId);
                w.VarU(m.component);
                w.VarU(m.slot);
                // Slot 0 means the call is identified by its wire id, which then follows; with
                // another slot the id is left out.
                if (m.slot == 0) w.U32(m.wireId);
                w.Bytes(m.args.data(), m.args.size());
            } else if constexpr (std::is_same_v<M, VarUpdateMsg>) {
                w.U8(uint8_t(NetMessageType::VarUpdate));
                w.VarU(m.objectId);
                w.VarU(m.component);
                w.VarU(m.var);
                w.Bytes(m.value.data(), m.value.size());
            } else if constexpr (std::is_same_v<M, OwnershipMsg>) {
                w.U8(uint8_t(NetMessageType::Ownership));
                w.VarU(m.objectId);
                w.VarU(m.ownerClientId);
            } else if constexpr (std::is_same_v<M, ParentMsg>) {
                w.U8(uint8_t(NetMessageType::Parent));
                w.VarU(m.objectId);
                w.U8(uint8_t(m.kind));
                if (m.kind == NetParentKind::Object) w.VarU(m.parentId);
                WritePose(w, m.position, m.rotation, m.scale);
            } else if constexpr (std::is_same_v<M, TransformStateMsg>) {
                w.U8(uint8_t(NetMessageType::TransformState));
                w.VarU(m.objectId);
                w.U8(m.flags);
                w.VarU(m.sequence);
                w.VarU(m.parentId);
                // Just the flagged parts are sent, and the flags precede them so the decoder knows
                // which to read.
                if (m.flags & TransformStateMsg::kPosition) w.Vec3(m.position);
                if (m.flags & TransformStateMsg::kRotation) w.Quat(m.rotation);
                if (m.flags & TransformStateMsg::kScale) w.Vec3(m.scale);
            }
        },
        message);
}

// Use out when the result is true and not otherwise: a recognised type assigns it before the
// checks at the end, so a malformed message may leave it half filled.
bool DecodeNetMessage(std::span<const uint8_t> data, NetMessage& out, std::string& error) {
    WireReader r(data);
    uint8_t type = 0;
    if (!r.U8(type)) {
        error = "empty message";
        return false;
    }
    bool ok = false;
    bool trailingAllowed = false; // messages whose last part runs to the end
    switch (NetMessageType(type)) {
    case NetMessageType::Hello: {
        HelloMsg m;
        uint64_t protocol = 0;
        // Read as 64 bits and bounded as well, since 0x100000001 would otherwise pass as protocol
        // 1 after the cast.
        ok = r.VarU(protocol) && r.VarU(m.checksum) && protocol <= 0xffffffffu;
        m.protocol = uint32_t(protocol);
        out = m;
        break;
    }
    case NetMessageType::Welcome: {
        WelcomeMsg m;
        ok = r.VarU(m.clientId);
        out = m;
        break;
    }
    case NetMessageType::Refuse: {
        RefuseMsg m;
        ok = r.Text(m.reason, 1024);
        out = std::move(m);
        break;
    }
    case NetMessageType::SceneLoad: {
        SceneLoadMsg m;
        ok = r.Text(m.scene, kMaxSceneName);
        out = std::move(m);
        break;
    }
    case NetMessageType::Spawn: {
        SpawnMsg m;
        ok = r.VarU(m.objectId) && r.VarU32(m.sceneIndex) && r.Text(m.templateName, kMaxTemplateName) &&
             r.VarU(m.ownerClientId) && r.Bool(m.isPlayerObject) && r.Bool(m.destroyWithScene) &&
             ReadParentKind(r, m.parentKind);
        if (ok && m.parentKind == NetParentKind::Object) ok = r.VarU(m.parentId);
        ok = ok && ReadPose(r, m.position, m.rotation, m.scale);
        if (ok) m.state = r.Rest();
        trailingAllowed = true;
        out = std::move(m);
        break;
    }
    case NetMessageType::Despawn: {
        DespawnMsg m;
        ok = r.VarU(m.objectId) && r.Bool(m.destroy);
        out = m;
        break;
    }
    case NetMessageType::SyncDone:
        ok = true;
        out = SyncDoneMsg{};
        break;
    case NetMessageType::ServerCall:
    case NetMessageType::ClientCall: {
        CallMsg m;
        m.toServer = NetMessageType(type) == NetMessageType::ServerCall;
        ok = r.VarU(m.objectId) && r.VarU32(m.component) && r.VarU32(m.slot) && (m.slot != 0 || r.U32(m.wireId));
        if (ok) m.args = r.Rest();
        trailingAllowed = true;
        out = m;
        break;
    }
    case NetMessageType::VarUpdate: {
        VarUpdateMsg m;
        ok = r.VarU(m.objectId) && r.VarU32(m.component) && r.VarU32(m.var);
        if (ok) m.value = r.Rest();
        trailingAllowed = true;
        out = m;
        break;
    }
    case NetMessageType::Ownership: {
        OwnershipMsg m;
        ok = r.VarU(m.objectId) && r.VarU(m.ownerClientId);
        out = m;
        break;
    }
    case NetMessageType::Parent: {
        ParentMsg m;
        ok = r.VarU(m.objectId) && ReadParentKind(r, m.kind);
        if (ok && m.kind == NetParentKind::Object) ok = r.VarU(m.parentId);
        ok = ok && ReadPose(r, m.position, m.rotation, m.scale);
        out = m;
        break;
    }
    case NetMessageType::TransformState: {
        TransformStateMsg m;
        uint64_t sequence = 0;
        // Flags under 32 means the low five bits alone may be set, so a byte such as 0x20 is
        // refused rather than ignored.
        ok = r.VarU(m.objectId) && r.U8(m.flags) && m.flags < 32 && r.VarU(sequence) && sequence <= 0xffffffffu &&
             r.VarU(m.parentId);
        m.sequence = uint32_t(sequence);
        if (ok && (m.flags & TransformStateMsg::kPosition)) ok = r.Vec3(m.position);
        if (ok && (m.flags & TransformStateMsg::kRotation)) ok = r.Quat(m.rotation);
        if (ok && (m.flags & TransformStateMsg::kScale)) ok = r.Vec3(m.scale);
        out = m;
        break;
    }
    default:
        error = "unknown message type " + std::to_string(type);
        return false;
    }
    if (!ok || !r.Ok()) {
        error = std::string("malformed ") + NetMessageName(NetMessageType(type)) + " message";
        return false;
    }
    // For types without an open-ended last part, leftover bytes mean the two sides disagree on the
    // layout.
    if (!trailingAllowed && !r.AtEnd()) {
        error = std::string("trailing bytes after ") + NetMessageName(NetMessageType(type)) + " message";
        return false;
    }
    return true;
}

// A packet is a run of length and message pairs: a 2, two bytes, a 1 and one byte give spans of 2
// and 1 bytes. The spans own nothing, so the packet's buffer must stay alive while they are in
// use. An empty packet gives an empty list and true.
bool SplitNetPacket(std::span<const uint8_t> packet, std::vector<std::span<const uint8_t>>& messages,
                    std::string& error) {
    messages.clear();
    if (packet.size() > kMaxNetPacket) {
        error = "packet of " + std::to_string(packet.size()) + " bytes is over the limit";
        return false;
    }
    WireReader r(packet);
    while (r.Remaining() > 0) {
        uint64_t len = 0;
        std::span<const uint8_t> m;
        // The length is compared with what remains while still 64 bits wide, so a huge one is
        // refused before the cast to size_t could shorten it. One bad length spoils the whole
        // packet, as the start of the next message can't be found.
        if (!r.VarU(len) || len == 0 || len > r.Remaining() || !r.Span(size_t(len), m)) {
            error = "broken message framing";
            messages.clear();
            return false;
        }
        messages.push_back(m);
    }
    return true;
}

// Refuses an empty message, which SplitNetPacket would reject, and one that can't fit a packet by
// itself; the batch is unchanged then. With a limit of 1200 and 900 bytes in the last packet, a
// 300-byte message needs 302, which makes 1202 and so opens a new packet.
bool NetBatch::Append(std::span<const uint8_t> message) {
    size_t need = VarLength(message.size()) + message.size();
    if (message.empty() || need > maxPacket_) return false;
    // Just the last packet is tried, even if an earlier one has room, so messages keep the order
    // they were appended in.
    if (packets_.empty() || packets_.back().size() + need > maxPacket_) packets_.emplace_back();
    WireWriter w(packets_.back());
    w.VarU(message.size());
    w.Bytes(message.data(), message.size());
    return true;
}

// Swapping leaves the batch empty and ready for more, and hands the packets over uncopied.
std::vector<std::vector<uint8_t>> NetBatch::Take() {
    std::vector<std::vector<uint8_t>> out;
    out.swap(packets_);
    return out;
}

} // namespace bramble
