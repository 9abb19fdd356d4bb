#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"

namespace bramble {

// A networked marker of the menu scene with no behaviour of its own.
class ServerHandler : public NetworkedComponent {
public:
    BRAMBLE_COMPONENT(ServerHandler)
};

} // namespace bramble

BRAMBLE_NETWORKED(ServerHandler)
