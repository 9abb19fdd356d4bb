/*
 * Keeps one device's answers about its current game, each published by one component and read by
 * others. A decision and a carrier belong to whoever set them, and only that same object can
 * withdraw them.
 */
#include "session/Session.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"

namespace bramble {

Session& Session::Of(Device& device) {
    return device.State<Session>();
}

void Session::Decide(const Object& decider, bool multiplayer) {
    decider_ = &decider;
    multiplayer_ = multiplayer;
    if (auto* net = device_.GetModule<NetModule>()) net->SetNetworkGame(multiplayer);
}

void Session::Forget(const Object& decider) {
    // When a new decider took over before the old one went, the old one's late call must not wipe
    // the newer decision.
    if (decider_ != &decider) return;
    decider_ = nullptr;
    multiplayer_ = false;
    if (auto* net = device_.GetModule<NetModule>()) net->SetNetworkGame(false);
}

bool Session::OwnsTheWorld() const {
    if (!IsMultiplayer()) return true;
    auto* net = device_.GetModule<NetModule>();
    NetworkManager* active = net ? net->Manager() : nullptr;
    // A network game without an active manager counts as not owning the world.
    return active && active->IsHost();
}

void Session::SetCarrier(Component& component, const Carrier& carrier) {
    carrierComponent_ = &component;
    carrier_ = &carrier;
}

void Session::ClearCarrier(const Component& component) {
    if (carrierComponent_.Get() != &component) return;
    carrierComponent_.Reset();
    carrier_ = nullptr;
}

std::optional<bool> Session::CarriedMultiplayer() const {
    // carrier_ is a raw pointer, so it is followed only while the reference to its component holds
    // too.
    if (!carrierComponent_ || !carrier_) return std::nullopt;
    return carrier_->CarriesMultiplayer();
}

std::string Session::CarriedJoinCode() const {
    if (!carrierComponent_ || !carrier_) return {};
    return carrier_->CarriedJoinCode();
}

Component* Session::LocalPlayer() const {
    return localPlayer_.Get();
}

void Session::SetLocalPlayer(Component* player) {
    localPlayer_ = player;
}

} // namespace bramble
