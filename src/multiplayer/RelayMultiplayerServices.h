#pragma once
#include "engine/net/enet/RelayEndpoint.h"
#include "multiplayer/MultiplayerServices.h"
#include <optional>

namespace bramble {

class OnlineServices;

// Hosting and joining through the relay client of the engine's online services.
class RelayMultiplayerServices : public MultiplayerServices {
public:
    explicit RelayMultiplayerServices(OnlineServices& online) : online_(online) {}

    void SignIn(ServiceContinuation done) override;
    void CreateAllocation(int maxConnections, ServiceContinuation done) override;
    void JoinAllocation(const std::string& code, ServiceContinuation done) override;

protected:
    // Joins through the given relay, or the configured one when there is none.
    void JoinThrough(const std::string& code, std::optional<RelayEndpoint> relay, ServiceContinuation done);

private:
    OnlineServices& online_;
};

} // namespace bramble
