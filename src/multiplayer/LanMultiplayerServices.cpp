/*
 * Adds local-network discovery in front of the relay for hosting and joining. Hosting asks the
 * relay first, and when this game runs that relay itself, a beacon then announces the code. A join
 * is parked in pending_ while the listener collects announcements for its code; OnFrameStart polls
 * the listener, and after the deadline FinishJoin lets Choose decide between a direct join, a
 * refusal and the configured relay. Joins and the nearby list share the one listener.
 */
#include "multiplayer/LanMultiplayerServices.h"
#include "engine/net/NetModule.h"
#include "engine/core/Log.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/enet/OnlineServices.h"
#include "engine/storage/Preferences.h"
#include <algorithm>
#include <random>
#include <set>
#include <unistd.h>

namespace bramble {

LanMultiplayerServices::LanMultiplayerServices(OnlineServices& online, Device& device)
    : LanMultiplayerServices(online, device, Options{}) {}

LanMultiplayerServices::LanMultiplayerServices(OnlineServices& online, Device& device, Options options)
    : RelayMultiplayerServices(online), online_(online), device_(device), options_(options),
      beacon_(options.beacon), listener_(options.listen) {}

// The name goes into the announcement, so it is cut to printable ASCII and at most kMaxName
// characters; a stored "Zoë" becomes "Zo". If nothing survives the filter, the result is "HOST".
std::string LanMultiplayerServices::HostName() const {
    std::string name = device_.Prefs().GetString(kNameKey, "");
    if (name.empty()) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0) name = host;
    }
    std::string shown;
    for (unsigned char c : name)
        if (c >= 0x20 && c < 0x7f && shown.size() < LanAnnouncement::kMaxName) shown.push_back(char(c));
    return shown.empty() ? "HOST" : shown;
}

void LanMultiplayerServices::CreateAllocation(int maxConnections, ServiceContinuation done) {
    RelayMultiplayerServices::CreateAllocation(maxConnections, [this, done](const ServiceOutcome& outcome) {
        // Only the relay in this game can be found at the announcement's sender; a configured
        // relay is found by visitors as before.
        if (outcome.failure == ServiceFailure::None)
            if (LocalRelay* relay = online_.RunningLocalRelay()) {
                LanAnnouncement a;
                a.code = outcome.joinCode;
                a.name = HostName();
                a.relayPort = relay->Port();
                // Not the device's seeded random: two hosts started alike must still differ.
                std::random_device entropy;
                for (auto& b : a.instance) b = uint8_t(entropy());
                std::string error;
                if (beacon_.Start(a, error)) {
                    // Covers the time until the host has started, during which StillHosting is
                    // false: after an allocation at 0 s the beacon runs unchecked until 5 s, and
                    // after that the first frame without a host stops it.
                    announceGrace_ = SteadyClock::now() + std::chrono::seconds(5);
                    device_.GetLog().Info(Str("local network: announcing the game as ", a.name));
                } else {
                    device_.GetLog().Warning(Str("local network: the game is not announced (", error, ")"));
                }
            }
        // The host's continuation runs whether or not the beacon started, so a failed announcement
        // does not fail the hosting.
        if (done) done(outcome);
    });
}

bool LanMultiplayerServices::EnsureListening() {
    if (listener_.IsOpen()) return true;
    // The failure sticks for the life of this object: the nearby list asks again at each refresh
    // and would otherwise retry and warn each time.
    if (listenFailed_) return false;
    std::string error;
    if (!listener_.Open(error)) {
        listenFailed_ = true;
        device_.GetLog().Warning(Str("local network: cannot listen for games nearby (", error, ")"));
        return false;
    }
    listeningSince_ = SteadyClock::now();
    return true;
}

void LanMultiplayerServices::JoinAllocation(const std::string& code, ServiceContinuation done) {
    if (pending_) {
        ServiceOutcome busy;
        busy.failure = ServiceFailure::Other;
        busy.detail = "a join is already in progress";
        if (done) done(busy);
        return;
    }
    if (!EnsureListening()) {
        RelayMultiplayerServices::JoinAllocation(code, std::move(done));
        return;
    }
    listener_.Watch(code);
    // A listener that has been open a while already knows who is around.
    SteadyClock::time_point now = SteadyClock::now();
    // With the default 1200 ms, a listener opened at 0 s and a join at 0.5 s give a deadline of
    // 1.2 s; a join at 10 s gives 10 s, so it is settled at the next frame start.
    SteadyClock::time_point deadline = std::max(now, listeningSince_ + options_.listenFor);
    pending_ = PendingJoin{code, deadline, std::move(done)};
}

void LanMultiplayerServices::FinishJoin(PendingJoin join) {
    // This copy must outlive choice, whose game pointer points into it, and it is taken before the
    // watch changes.
    std::vector<LanGame> heard = listener_.Watched();
    listener_.Watch("");
    const JoinChoice choice = Choose(heard);
    if (choice.kind == JoinChoice::Kind::TwoHosts) {
        device_.GetLog().Error(Str("joining refused: ", choice.hosts, " games on the local network use the code ",
                                   join.code));
        ServiceOutcome o;
        o.failure = ServiceFailure::RelayError;
        o.detail = "the code is used by two games nearby";
        o.playerMessage = kTwoHostsMessage;
        if (join.done) join.done(o);
        return;
    }
    if (choice.kind == JoinChoice::Kind::Join) {
        const LanGame& g = *choice.game;
        device_.GetLog().Info(Str("joining the game of ", g.announcement.name, " on the local network at ",
                                  g.address, ":", g.announcement.relayPort));
        JoinThrough(join.code, RelayEndpoint{g.address, g.announcement.relayPort}, std::move(join.done));
        return;
    }
    if (choice.hosts == 1)
        device_.GetLog().Info("the game was heard over IPv6 only; asking the relay instead");
    RelayMultiplayerServices::JoinAllocation(join.code, std::move(join.done));
}

// Counts hostings by instance, not by entry: one host heard over IPv4 and IPv6 gives two entries
// but one hosting, and its IPv4 entry is joined. Only IPv6 heard gives AskRelay with hosts at 1;
// nothing heard gives AskRelay with 0. The result's game points into heard and is valid only while
// that vector lives unchanged.
LanMultiplayerServices::JoinChoice LanMultiplayerServices::Choose(const std::vector<LanGame>& heard) {
    std::set<std::array<uint8_t, 8>> hosts;
    for (const LanGame& g : heard)
        hosts.insert(g.announcement.instance);
    JoinChoice choice;
    choice.hosts = hosts.size();
    if (hosts.size() > 1) {
        choice.kind = JoinChoice::Kind::TwoHosts;
        return choice;
    }
    auto v4 = std::find_if(heard.begin(), heard.end(), [](const LanGame& g) { return g.ipv4; });
    if (v4 != heard.end()) {
        choice.kind = JoinChoice::Kind::Join;
        choice.game = &*v4;
    }
    return choice;
}

bool LanMultiplayerServices::StillHosting() const {
    auto* net = device_.GetModule<NetModule>();
    NetworkManager* manager = net ? net->Manager() : nullptr;
    return manager && manager->IsHost();
}

void LanMultiplayerServices::OnFrameStart(Device&) {
    SteadyClock::time_point now = SteadyClock::now();
    if (beacon_.Running()) {
        // Hosting starts a moment after the allocation; after that the beacon lives with it.
        if (now > announceGrace_ && !StillHosting())
            StopAnnouncing();
        else
            beacon_.Step(now);
    }
    if (listener_.IsOpen()) listener_.Poll(now);
    if (pending_ && now >= pending_->deadline) {
        PendingJoin join = std::move(*pending_);
        // Cleared before FinishJoin, because moving out of an optional leaves it engaged, and a
        // continuation that starts a new join would be turned away as busy.
        pending_.reset();
        FinishJoin(std::move(join));
    }
}

void LanMultiplayerServices::StopAnnouncing() {
    if (beacon_.Running()) device_.GetLog().Info("local network: the game is no longer announced");
    beacon_.Stop();
}

std::vector<LanGame> LanMultiplayerServices::NearbyGames() {
    if (!EnsureListening()) return {};
    return listener_.Games();
}

void LanMultiplayerServices::OnShutdown(Device&) {
    beacon_.Stop();
    listener_.Close();
}

} // namespace bramble
