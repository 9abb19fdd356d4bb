#pragma once
#include <cstdint>
#include <span>

namespace bramble {

class NetworkedComponent;

enum class RpcDirection : uint8_t {
    Server, // a client asks the host; the body runs on the host
    Client, // the host tells every device, itself included
};

enum class RpcOwnership : uint8_t {
    Anyone,
    OwnerOnly, // refused unless the sender owns the network object
};

// Handed to a server call that asks for it as its last parameter.
struct ServerRpcParams {
    uint64_t SenderClientId = 0;
};

// One row of a component's remote-call table.
struct RpcEntry {
    uint32_t wireId = 0;
    RpcDirection direction = RpcDirection::Server;
    bool ownerOnly = false;
    const char* signature = ""; // argument types in wire order, for the join checksum
    const char* name = "";      // the method's name, for logs and tests; not sent
    // Decodes every argument first and calls the method only when all of them are valid and
    // nothing is left over; false means the call was malformed and nothing ran.
    bool (*invoke)(NetworkedComponent& target, std::span<const uint8_t> args, uint64_t sender) = nullptr;
};

} // namespace bramble
