#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/net/enet/LocalRelay.h"
#include "engine/net/enet/OnlineError.h"
#include "engine/net/enet/RelayEndpoint.h"
#include "engine/net/enet/RelayLink.h"
#include "engine/net/enet/RelayTransport.h"
#include "engine/net/relaywire/RelayFrame.h"
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

class DeviceIdentity;
class Log;

struct OnlineServicesOptions {
    std::filesystem::path dataDir; // where the device identity is kept
    // The relay to use. Empty: hosting starts a relay in this process (see SetLocalRelayFactory)
    // and joining looks on this machine at kDefaultRelayPort.
    std::optional<RelayEndpoint> relay;
    std::chrono::milliseconds requestTimeout{5000};
};

// A host's allocation on the relay. The token is a secret: it is never logged or shown.
struct RelayAllocation {
    RelayEndpoint relay;
    uint64_t allocationId = 0;
    std::string joinCode;
    int maxConnections = 0;
    RelayToken hostToken{};
};

// A visitor's place in an allocation, obtained with its join code.
struct JoinAllocation {
    RelayEndpoint relay;
    uint64_t allocationId = 0;
    RelayToken visitorToken{};
};

template <class T> struct OnlineResult {
    bool done = false;
    OnlineError error = OnlineError::None;
    T value{};
};
// Filled in by OnlineServices::Poll on the main thread; the optional continuation runs there too.
template <class T> using OnlineFuture = std::shared_ptr<const OnlineResult<T>>;
template <class T> using OnlineContinuation = std::function<void(const OnlineResult<T>&)>;

// Sign-in, relay allocations, join codes and relay transports for one device. Requests are
// asynchronous and advance in Poll (each frame, as a device module), never on another thread.
class OnlineServices : public DeviceModule {
public:
    using LocalRelayFactory = std::function<std::shared_ptr<LocalRelay>(std::string& error)>;

    OnlineServices(Log& log, OnlineServicesOptions options);
    ~OnlineServices() override;

    // Hosting without a configured relay starts one through this factory.
    void SetLocalRelayFactory(LocalRelayFactory factory) { localRelayFactory_ = std::move(factory); }

    OnlineError Initialize();
    bool IsInitialized() const { return initialized_; }
    // Loads or creates the device identity.
    OnlineError SignIn();
    bool IsSignedIn() const { return identity_ != nullptr; }
    std::shared_ptr<const DeviceIdentity> Identity() const { return identity_; }

    OnlineFuture<RelayAllocation> CreateAllocation(int maxConnections,
                                                   OnlineContinuation<RelayAllocation> then = {});
    // The code is sent as typed; a text that cannot be a join code fails without asking the relay.
    // relay: ask this relay instead of the configured one (a host found on the local network).
    OnlineFuture<JoinAllocation> JoinAllocationByCode(const std::string& code,
                                                      OnlineContinuation<JoinAllocation> then = {},
                                                      std::optional<RelayEndpoint> relay = std::nullopt);

    // Transports configured with the relay data; nothing when not signed in.
    std::unique_ptr<RelayTransport> CreateHostTransport(const RelayAllocation& allocation);
    std::unique_ptr<RelayTransport> CreateClientTransport(const JoinAllocation& allocation);

    void Poll();
    // The relay running in this process, if hosting started one.
    LocalRelay* RunningLocalRelay() const { return localRelay_.get(); }

    int Order() const override { return -100; }
    void OnFrameStart(Device&) override { Poll(); }
    void OnShutdown(Device&) override;

private:
    std::unique_ptr<RelayTransport> CreateTransport(const RelayEndpoint& relay, uint64_t allocationId,
                                                    const RelayToken& token, bool host);
    struct Request;
    using Clock = std::chrono::steady_clock;

    std::optional<RelayEndpoint> RelayForHosting(OnlineError& error);
    RelayEndpoint RelayForJoining() const;
    OnlineError Precheck() const;
    void Finish(Request& r, OnlineError error, const RelayFrame* reply);
    void FollowRedirect(Request& r, const RelayFrame& f);
    void StepLocalRelay();

    Log& log_;
    OnlineServicesOptions options_;
    LocalRelayFactory localRelayFactory_;
    std::shared_ptr<LocalRelay> localRelay_;
    std::shared_ptr<const DeviceIdentity> identity_;
    std::vector<std::unique_ptr<Request>> requests_;
    std::vector<std::function<void()>> completions_;
    bool initialized_ = false;
};

} // namespace bramble
