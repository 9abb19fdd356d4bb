#pragma once
#include "engine/core/Device.h"
#include "engine/core/DeviceModule.h"
#include "engine/net/NetworkManager.h"
#include <functional>
#include <string>

namespace bramble {

class Device;

// How an online-services call ended. A relay error is the relay service's own refusal (no such
// code, allocation full, refused allocation); anything else (service not reachable, not signed in)
// is Other.
enum class ServiceFailure { None, RelayError, Other };

struct ServiceOutcome {
    ServiceFailure failure = ServiceFailure::None;
    std::string detail;   // for the log; never a secret
    std::string joinCode; // hosting only
    std::string playerMessage; // shown to the player instead of the usual error, when set
    // A transport configured with the relay data of the allocation (hosting) or join allocation.
    TransportFactory transport;
};

using ServiceContinuation = std::function<void(const ServiceOutcome&)>;

// The online services hosting and joining rely on: sign-in, relay allocations and join codes.
// Calls are asynchronous; continuations run on the main thread during a later frame.
class MultiplayerServices : public DeviceModule {
public:
    virtual void SignIn(ServiceContinuation done) = 0;
    virtual void CreateAllocation(int maxConnections, ServiceContinuation done) = 0;
    // The code is passed on exactly as typed.
    virtual void JoinAllocation(const std::string& code, ServiceContinuation done) = 0;

    // The device's services, published with Install.
    static MultiplayerServices* Of(Device& device);
    template <class S, class... A> static S& Install(Device& device, A&&... args) {
        S& s = device.AddModule<S>(std::forward<A>(args)...);
        Publish(device, &s);
        return s;
    }

private:
    static void Publish(Device& device, MultiplayerServices* services);
};

} // namespace bramble
