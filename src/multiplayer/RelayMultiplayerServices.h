#pragma once
#include "multiplayer/MultiplayerServices.h"

namespace bramble {

class OnlineServices;

// Hosting and joining through the relay client of the engine's online services.
class RelayMultiplayerServices : public MultiplayerServices {
public:
    explicit RelayMultiplayerServices(OnlineServices& online) : online_(online) {}

    void SignIn(ServiceContinuation done) override;
    void CreateAllocation(int maxConnections, ServiceContinuation done) override;
    void JoinAllocation(const std::string& code, ServiceContinuation done) override;

private:
    OnlineServices& online_;
};

} // namespace bramble
