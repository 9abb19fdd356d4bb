/*
 * Opening sets one animator flag, directly or through the server RPC in a network game, and IsOpen
 * reads that flag back.
 */
#include "world/KeyDoorScript.h"

namespace bramble {

void KeyDoorScript::Open() {
    if (InNetworkGame())
        openServerRpc();
    else if (animator)
        animator->SetBool(kOpenedParameter, true);
}

void KeyDoorScript::OpenServerRpc() {
    if (animator) animator->SetBool(kOpenedParameter, true);
}

} // namespace bramble
