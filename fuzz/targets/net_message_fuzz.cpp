// Feeds arbitrary bytes to the network message decoder as a packet from a peer. Build with
//   clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -Isrc fuzz/targets/net_message_fuzz.cpp
//     src/engine/net/NetMessage.cpp src/engine/net/WireReader.cpp src/engine/net/WireWriter.cpp
//     src/engine/net/FixedString128.cpp
// Besides not crashing, whatever decodes must encode back to bytes that decode to the same.
#include "../SlowInputGuard.h"
#include "engine/net/NetArgCodec.h"
#include "engine/net/NetMessage.h"
#include <cstdint>
#include <cstdlib>
#include <tuple>

namespace {

using namespace bramble;

template <class... A> void DecodeArgs(std::span<const uint8_t> bytes) {
    std::tuple<A...> values{};
    WireReader r(bytes);
    std::apply(
        [&r](auto&... a) {
            return (NetArgCodec<std::remove_cvref_t<decltype(a)>>::Read(r, a) && ... && true);
        },
        values);
}

std::vector<uint8_t> Encode(const NetMessage& m) {
    std::vector<uint8_t> out;
    WireWriter w(out);
    EncodeNetMessage(m, w);
    return out;
}

void CheckMessage(std::span<const uint8_t> bytes) {
    NetMessage m;
    std::string error;
    if (!DecodeNetMessage(bytes, m, error)) return;
    std::vector<uint8_t> again = Encode(m);
    NetMessage back;
    if (!DecodeNetMessage(again, back, error) || Encode(back) != again || back.index() != m.index())
        std::abort();
    if (auto* call = std::get_if<CallMsg>(&m)) {
        // The argument lists the game's calls use.
        DecodeArgs<int32_t, int32_t, bool, int32_t, std::optional<std::string>>(call->args);
        DecodeArgs<uint64_t, Vector3>(call->args);
        DecodeArgs<int32_t, bool, float, Vector3, Quaternion, std::string>(call->args);
        DecodeArgs<FixedString128, uint64_t>(call->args);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SlowInputGuard guard;
    std::span<const uint8_t> input(data, size);
    std::vector<std::span<const uint8_t>> messages;
    std::string error;
    if (SplitNetPacket(input, messages, error))
        for (auto m : messages)
            CheckMessage(m);
    CheckMessage(input);
    return 0;
}
