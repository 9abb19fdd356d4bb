/*
 * Carries messages between a host and its visitors through a relay, with a sealed session and a
 * reliable channel for each peer. Start opens the link and Poll moves it on: Connecting, Binding
 * with the allocation's token, then Ready for a host, or Handshaking until the host answers the
 * hello for a visitor. Link frames carry relay control and the key exchange; messages travel as
 * datagrams beside them, sealed in FlushPeer and opened in Deliver. A link lost while Ready is
 * made again within the reconnect window, keeping sessions and channels.
 */
#include "engine/net/enet/RelayTransport.h"
#include "engine/core/Log.h"
#include "engine/net/enet/DeviceIdentity.h"
#include "engine/net/enet/ForwardMac.h"

namespace bramble {
namespace {

// A whole message sealed by a session must fit one relay payload; raising kRelayMaxMessage beyond
// that stops the build here.
static_assert(kRelayMaxMessage + kSessionOverhead <= kRelayMaxPayload);

ReliableChannel::Options BaseChannelOptions() {
    ReliableChannel::Options o;
    o.maxMessage = kRelayMaxMessage;
    // Everything wrapped around a fragment is taken off first: the channel's two headers, the
    // session's overhead and the forward header. A full fragment therefore ends up as a datagram
    // of exactly kForwardMaxDatagram bytes, and a new layer must be subtracted here too.
    o.maxFragment = kForwardMaxDatagram - kForwardHeaderSize - kSessionOverhead - ReliableChannel::kHeaderSize -
                    ReliableChannel::kDataHeaderSize;
    return o;
}

// Only a bind is refused here, so unlike an allocation request there is no kind to tell apart, and
// reasons that do not fit a bind become a protocol error.
OnlineError FromRefusal(RelayRefusal reason) {
    switch (reason) {
    case RelayRefusal::NotFound:
        return OnlineError::JoinCodeNotFound;
    case RelayRefusal::Full:
        return OnlineError::AllocationFull;
    case RelayRefusal::BadToken:
        return OnlineError::BadToken;
    case RelayRefusal::TooManyAttempts:
        return OnlineError::TooManyAttempts;
    case RelayRefusal::Unavailable:
        return OnlineError::ServiceUnavailable;
    default:
        return OnlineError::ProtocolError;
    }
}

// A link (or, for a visitor, a host owing acknowledgements) silent this long looks like one in trouble.
constexpr uint64_t kQuietHostMs = 3000;

} // namespace

ReliableChannel::Options RelayTransport::ChannelOptions() const {
    ReliableChannel::Options o = BaseChannelOptions();
    // A peer may be silent for as long as a reconnect is allowed to take; a shorter limit would
    // drop peers that are still on their way back.
    o.lostAfterMs = uint64_t(config_.reconnectWindow.count());
    return o;
}

RelayTransport::RelayTransport(Log& log, std::shared_ptr<const DeviceIdentity> identity,
                               RelayTransportConfig config)
    : log_(log), identity_(std::move(identity)), config_(std::move(config)) {}

RelayTransport::~RelayTransport() {
    Shutdown();
}

bool RelayTransport::StartHost(std::string& error) {
    return Start(true, error);
}
bool RelayTransport::StartClient(std::string& error) {
    return Start(false, error);
}

// True means only that connecting has begun; later failures show up in Poll as events and in
// lastError_. The role must match the configuration, whose token was issued for that role.
bool RelayTransport::Start(bool asHost, std::string& error) {
    if (asHost != config_.host) {
        error = asHost ? "this transport was made for joining, not hosting"
                       : "this transport was made for hosting";
        return false;
    }
    // A transport that was closed or has failed may be started again; one in use may not.
    if (state_ != State::Idle && state_ != State::Closed && state_ != State::Failed) {
        error = "already started";
        return false;
    }
    if (!identity_) {
        error = "not signed in";
        return false;
    }
    // What an earlier run left behind goes first, since a new bind needs fresh key exchanges and
    // channels.
    visitors_.clear();
    hostSession_.reset();
    hostChannel_.reset();
    early_.clear();
    forwardCounter_ = 0;
    resuming_ = false;
    hostAway_ = false;
    lastError_ = OnlineError::None;
    // On failure state_ keeps its old value, so the caller can simply try again.
    if (!link_.Connect(config_.relay, error)) return false;
    state_ = State::Connecting;
    stateSince_ = Clock::now();
    Pump();
    return true;
}

void RelayTransport::Pump() {
    // The flag stops a pump that leads back into this transport from starting another one inside
    // itself.
    if (!config_.pump || pumping_) return;
    pumping_ = true;
    config_.pump();
    pumping_ = false;
}

void RelayTransport::Fail(OnlineError error, std::vector<TransportEvent>& out) {
    // The first failure is the one reported; a later one in the same Poll changes nothing.
    if (state_ == State::Failed || state_ == State::Closed) return;
    log_.Warning(Str("net: relay transport stopped: ", OnlineErrorName(error)));
    lastError_ = error;
    state_ = State::Failed;
    resuming_ = false;
    hostAway_ = false;
    // Close says goodbye, so the relay gives up this end's place; a link that is to be resumed
    // goes through Abandon instead.
    link_.Close();
    if (config_.host) {
        for (auto& [id, v] : visitors_)
            if (v.connected) out.push_back({TransportEvent::Kind::Disconnected, id, {}});
        visitors_.clear();
    } else {
        // A visitor gets this event even when it never saw Connected, so a failed attempt to join
        // is reported the same way as a lost game. A host reports only the visitors it had
        // announced.
        out.push_back({TransportEvent::Kind::Disconnected, kHostPeer, {}});
        hostSession_.reset();
        hostChannel_.reset();
    }
}

// The common time base for the channels and lastHeardMs_, where 0 stands for nothing heard yet.
uint64_t RelayTransport::NowMs() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

void RelayTransport::Poll(std::vector<TransportEvent>& out) {
    Pump();
    // Disconnect has no event list to write to, so its events wait here. They are handed over
    // before the state check and thus come out even after the transport has stopped.
    for (auto& ev : pending_)
        out.push_back(std::move(ev));
    pending_.clear();
    if (state_ == State::Idle || state_ == State::Failed || state_ == State::Closed) return;
    linkEvents_.clear();
    link_.Service(linkEvents_);
    for (auto& ev : linkEvents_) {
        // A handler may have stopped the transport, and the rest of the batch must not act on the
        // cleared peers.
        if (state_ == State::Failed || state_ == State::Closed) break;
        switch (ev.kind) {
        case RelayLink::Event::Kind::Connected:
            state_ = State::Binding;
            stateSince_ = Clock::now();
            link_.Send(EncodeBind(config_.allocationId, config_.token));
            break;
        case RelayLink::Event::Kind::Frame:
            HandleFrame(ev.frame, out);
            break;
        case RelayLink::Event::Kind::Disconnected:
            // Without a connection there was nothing to lose, so a drop while still connecting
            // means the relay was not reached.
            LinkDropped(state_ == State::Connecting ? OnlineError::RelayUnreachable : OnlineError::RelayLost,
                        ev.onPurpose, out);
            break;
        case RelayLink::Event::Kind::Busy:
            Fail(OnlineError::ServiceUnavailable, out);
            break;
        case RelayLink::Event::Kind::Datagram:
            HandleDatagram(ev.frame, out);
            break;
        }
    }
    // Runs after the events, so that acknowledgements for what just arrived leave in the same
    // Poll.
    if (state_ == State::Ready) FlushAll(out);
    // Measured from the first drop and not from the latest attempt, so repeated attempts cannot
    // stretch the window.
    if (resuming_ && Clock::now() - awaySince_ > config_.reconnectWindow) {
        log_.Warning("net: the link to the relay did not come back in time");
        Fail(OnlineError::RelayLost, out);
    } else if ((state_ == State::Connecting || state_ == State::Binding || state_ == State::Handshaking) &&
               Clock::now() - stateSince_ > config_.connectTimeout) {
        // While resuming, a stuck attempt is replaced by a new one; only a first connection fails
        // for good on this limit.
        if (resuming_)
            Reconnect();
        else
            Fail(state_ == State::Connecting ? OnlineError::RelayUnreachable : OnlineError::Timeout, out);
    }
    // The state is looked at again because the steps above may have failed the transport.
    if (state_ == State::Ready && config_.host) DropSilentVisitors();
}

// A visitor holding a valid code but never finishing the key exchange would keep its place in the
// allocation for good; it gets as long as a connection does.
void RelayTransport::DropSilentVisitors() {
    const auto now = Clock::now();
    for (auto it = visitors_.begin(); it != visitors_.end();) {
        if (!it->second.connected && now - it->second.joinedAt > config_.connectTimeout) {
            log_.Warning(Str("net: visitor ", it->first, " did not complete the key exchange; removed"));
            // No Disconnected event goes with the kick, as the game was never told about this
            // visitor.
            link_.Send(EncodeKick(it->first));
            it = visitors_.erase(it);
        } else {
            ++it;
        }
    }
}

void RelayTransport::HandleFrame(const std::vector<uint8_t>& bytes, std::vector<TransportEvent>& out) {
    std::string why;
    auto f = DecodeRelayFrame(bytes, &why);
    if (!f) {
        ++stats_.malformed;
        log_.Warning(Str("net: malformed frame from the relay dropped: ", why));
        return;
    }
    // Cases that return have dealt with the frame. Those that break fall through to the end, where
    // a frame that does not suit this role or state is counted as malformed and dropped.
    switch (f->type) {
    case RelayFrameType::BindAccepted: {
        if (state_ != State::Binding || (f->role == RelayRole::Host) != config_.host) {
            log_.Warning("net: unexpected bind answer from the relay dropped");
            return;
        }
        // Closing or abandoning a link forgets the port, so each bind sets it again along with
        // slot and key. This has to come before Resumed, which sends datagrams straight away.
        link_.SetForwardPort(f->forwardPort);
        forwardSlot_ = f->forwardSlot;
        forwardKey_ = f->forwardKey;
        if (resuming_) return Resumed(*f, out);
        // Set on a first bind only; Resumed compares it with the id given on the return.
        ownConnection_ = f->connectionId;
        if (config_.host) {
            state_ = State::Ready;
            log_.Info(Str("net: hosting through relay ", config_.relay.ToString(), " for up to ",
                          int(f->maxConnections), " visitors"));
        } else {
            state_ = State::Handshaking;
            stateSince_ = Clock::now();
            hostSession_ = std::make_unique<SecureSession>(SecureSession::Role::Visitor, *identity_);
            hostChannel_ = std::make_unique<ReliableChannel>(ChannelOptions());
            lastHeardMs_ = 0;
            // The hello travels as a reliable frame on the link, since there is no session yet
            // that could seal a datagram.
            link_.Send(EncodeData(0, hostSession_->MakeHello()));
        }
        return;
    }
    case RelayFrameType::Refused:
        // Refused on the way back: the relay no longer holds this end's place.
        Fail(resuming_ ? OnlineError::RelayLost : FromRefusal(f->reason), out);
        return;
    case RelayFrameType::PeerJoined:
        // kHostPeer names the host itself, so no visitor may be entered under it.
        if (!config_.host || state_ != State::Ready || f->connectionId == kHostPeer) break;
        // The visitor starts unconnected. Its join time starts the limit DropSilentVisitors
        // applies, and the game hears of it only after a valid hello.
        visitors_[f->connectionId] =
            Visitor{std::make_unique<SecureSession>(SecureSession::Role::Host, *identity_), false, Clock::now(),
                    std::make_unique<ReliableChannel>(ChannelOptions())};
        return;
    case RelayFrameType::PeerLeft: {
        if (!config_.host) break;
        auto it = visitors_.find(f->connectionId);
        if (it == visitors_.end()) return; // already disconnected from this side
        if (it->second.connected) out.push_back({TransportEvent::Kind::Disconnected, it->first, {}});
        visitors_.erase(it);
        return;
    }
    case RelayFrameType::HostLeft:
        if (config_.host) break;
        log_.Info("net: the host left the game");
        Fail(OnlineError::RelayLost, out);
        return;
    case RelayFrameType::HostAway:
        if (config_.host) break;
        if (!hostAway_) log_.Info("net: the host's link dropped; waiting for it to come back");
        hostAway_ = true;
        return;
    case RelayFrameType::HostBack:
        if (config_.host) break;
        if (hostAway_) log_.Info("net: the host is back");
        hostAway_ = false;
        if (hostChannel_) hostChannel_->Resume(NowMs());
        // The host's absence must not count as silence in Reconnecting, so the time starts afresh.
        lastHeardMs_ = NowMs();
        return;
    case RelayFrameType::Data:
        if (config_.host)
            HandleHostData(f->connectionId, f->payload, out);
        else
            HandleVisitorData(f->payload, out);
        return;
    default:
        break;
    }
    ++stats_.malformed;
    log_.Warning(Str("net: unexpected relay frame type ", int(f->type), " dropped"));
}

// A visitor's hello is the only data a host accepts on the link; everything after it comes as
// datagrams.
void RelayTransport::HandleHostData(uint32_t from, std::span<const uint8_t> payload,
                                    std::vector<TransportEvent>& out) {
    auto it = visitors_.find(from);
    if (state_ != State::Ready || it == visitors_.end()) {
        ++stats_.malformed;
        log_.Warning(Str("net: data from unknown visitor ", from, " dropped"));
        return;
    }
    Visitor& v = it->second;
    if (!v.connected) {
        std::string why;
        // A bad hello leaves the visitor unconnected and its time limit running, but does not
        // remove it here.
        if (!v.session->AcceptHello(payload, sealed_, why)) {
            ++stats_.malformed;
            log_.Warning(Str("net: bad hello from visitor ", from, " dropped: ", why));
            return;
        }
        // Datagrams to this visitor are held back until connected is set, so the answer is always
        // sent first. They can still overtake it on the way, which is why a visitor collects early
        // ones.
        link_.Send(EncodeData(from, sealed_));
        v.connected = true;
        log_.Info(Str("net: visitor ", from, " connected"));
        out.push_back({TransportEvent::Kind::Connected, from, {}});
        return;
    }
    ++stats_.malformed;
    log_.Warning(Str("net: data from visitor ", from, " outside its session dropped"));
}

void RelayTransport::HandleVisitorData(std::span<const uint8_t> payload, std::vector<TransportEvent>& out) {
    if (!hostSession_) {
        ++stats_.malformed;
        log_.Warning("net: data before the bind answer dropped");
        return;
    }
    if (state_ == State::Handshaking) {
        std::string why;
        if (!hostSession_->AcceptHelloAck(payload, why)) {
            ++stats_.malformed;
            log_.Warning(Str("net: bad hello answer from the host dropped: ", why));
            return;
        }
        // Must come before the early datagrams are replayed, or HandleDatagram would treat them as
        // too early. Connected is likewise pushed first, so the game sees the peer before its
        // messages.
        state_ = State::Ready;
        lastHeardMs_ = NowMs();
        log_.Info("net: connected to the host");
        out.push_back({TransportEvent::Kind::Connected, kHostPeer, {}});
        auto early = std::move(early_);
        early_.clear();
        for (const auto& d : early)
            HandleDatagram(d, out);
        return;
    }
    ++stats_.malformed;
    log_.Warning("net: data from the host outside the session dropped");
}

void RelayTransport::HandleDatagram(std::span<const uint8_t> bytes, std::vector<TransportEvent>& out) {
    // Limits what is held while the hello answer is on its way; with 256 waiting, the next one
    // falls through to the state check and is counted as malformed.
    constexpr size_t kMaxEarly = 256;
    if (!config_.host && state_ == State::Handshaking && early_.size() < kMaxEarly) {
        early_.emplace_back(bytes.begin(), bytes.end());
        return;
    }
    auto h = DecodeForwardHeader(bytes);
    if (!h || state_ != State::Ready) {
        ++stats_.malformed;
        return;
    }
    const auto sealed = bytes.subspan(kForwardHeaderSize);
    if (config_.host) {
        // The header carries the visitor's connection id in both directions: a host uses it to
        // find the session, and a visitor accepts only its own.
        auto it = visitors_.find(h->connection);
        if (it == visitors_.end() || !it->second.connected) {
            ++stats_.malformed; // a visitor that just left, or one that never finished its hello
            return;
        }
        Deliver(it->first, *it->second.session, *it->second.channel, sealed, out);
    } else if (h->connection == ownConnection_ && hostSession_ && hostChannel_) {
        Deliver(kHostPeer, *hostSession_, *hostChannel_, sealed, out);
    } else {
        ++stats_.malformed;
    }
}

void RelayTransport::Deliver(PeerId from, SecureSession& session, ReliableChannel& channel,
                             std::span<const uint8_t> sealed, std::vector<TransportEvent>& out) {
    // Nothing reaches the channel before the session has opened it, so a replayed or forged
    // datagram cannot disturb the delivery state.
    auto r = session.Open(sealed, plain_);
    if (r != SecureSession::OpenResult::Ok) return CountDrop(r, from);
    delivered_.clear();
    const uint64_t now = NowMs();
    if (!channel.Receive(plain_, now, delivered_)) {
        ++stats_.malformed;
        log_.Warning(Str("net: undecodable datagram from peer ", from, " dropped"));
        return;
    }
    // Only a datagram that opened and decoded counts as a sign of life from the host.
    if (!config_.host) lastHeardMs_ = now;
    // One datagram may release no message, or several at once when it fills a gap.
    for (auto& message : delivered_) {
        ++stats_.received;
        out.push_back({TransportEvent::Kind::Data, from, std::move(message)});
    }
}

void RelayTransport::FlushPeer(PeerId peer, SecureSession& session, ReliableChannel& channel) {
    // While a link is being made again what is sent waits in the channel, unsent, so that it all
    // goes out (and the lost clock is not run down by resends into nothing) once it is back.
    if (state_ != State::Ready || hostAway_) return;
    // One pointer captured: the emitter fits the function's own storage, so a flush allocates nothing.
    struct Target {
        RelayTransport* self;
        SecureSession* session;
        // A host names the visitor it sends to and a visitor names itself, which gives the id
        // HandleDatagram expects at either end.
        uint32_t connection;
    } target{this, &session, config_.host ? peer : ownConnection_};
    channel.Flush(NowMs(), [t = &target](std::span<const uint8_t> datagram) {
        RelayTransport& self = *t->self;
        // A datagram that cannot be sealed is skipped before it uses up a counter value.
        if (!t->session->Seal(datagram, self.sealed_)) return;
        // Raised before use, so the first datagram after Start carries 1. Resumed leaves it alone,
        // and the count goes on over the new link.
        EncodeForwardHeader({self.forwardSlot_, t->connection, ++self.forwardCounter_, {}}, self.datagram_);
        self.datagram_.insert(self.datagram_.end(), self.sealed_.begin(), self.sealed_.end());
        // Has to be the last step before sending, because it works on the complete datagram,
        // header and sealed part together.
        WriteForwardMac(self.forwardKey_, self.datagram_);
        self.link_.SendDatagram(self.datagram_);
    });
}

// Acknowledgements and fragments due again; a peer that acknowledges nothing for long is gone.
void RelayTransport::FlushAll(std::vector<TransportEvent>& out) {
    const uint64_t now = NowMs();
    if (!config_.host) {
        if (!hostSession_ || !hostChannel_ || hostAway_) return; // the relay says when the host is gone
        FlushPeer(kHostPeer, *hostSession_, *hostChannel_);
        // Fail frees the session and channel, so nothing after it may touch them.
        if (hostChannel_->Lost(now)) {
            ++stats_.lost;
            Fail(OnlineError::RelayLost, out);
        }
        return;
    }
    for (auto it = visitors_.begin(); it != visitors_.end();) {
        Visitor& v = it->second;
        if (v.connected) FlushPeer(it->first, *v.session, *v.channel);
        // Checked after the flush; the entry is erased here, so v must not be used beyond this
        // branch.
        if (v.connected && v.channel->Lost(now)) {
            ++stats_.lost;
            log_.Warning(Str("net: visitor ", it->first, " stopped acknowledging; removed"));
            link_.Send(EncodeKick(it->first));
            out.push_back({TransportEvent::Kind::Disconnected, it->first, {}});
            it = visitors_.erase(it);
        } else {
            ++it;
        }
    }
}

void RelayTransport::CountDrop(SecureSession::OpenResult r, PeerId peer) {
    uint64_t& counter = r == SecureSession::OpenResult::Replayed ? stats_.replayed
                        : r == SecureSession::OpenResult::Forged ? stats_.forged
                                                                 : stats_.malformed;
    // The counters are per reason and shared by all peers: values 1 to 10 are logged, then 1000,
    // 2000 and so on.
    ++counter;
    // A peer that keeps sending junk should not fill the log.
    if (counter <= 10 || counter % 1000 == 0)
        log_.Warning(Str("net: ", SecureSession::OpenResultName(r), " datagram from peer ", peer,
                         " dropped (", counter, " so far)"));
}

// Finds the session and channel for a send, or counts and logs the refusal. The pointers belong to
// the visitor entry or to this transport and hold only until that peer is removed, so callers use
// them at once.
bool RelayTransport::Reachable(PeerId peer, SecureSession*& session, ReliableChannel*& channel) {
    session = nullptr;
    channel = nullptr;
    // While the link is made again, messages wait in the channel.
    if (state_ == State::Ready || resuming_) {
        if (config_.host) {
            auto it = visitors_.find(peer);
            if (it != visitors_.end() && it->second.connected) {
                session = it->second.session.get();
                channel = it->second.channel.get();
            }
        } else if (peer == kHostPeer) {
            session = hostSession_.get();
            channel = hostChannel_.get();
        }
    }
    // This also catches an unknown peer, a visitor still in its key exchange, and a visitor trying
    // to send to anyone but the host.
    if (!session || !channel || !session->Ready()) {
        ++stats_.refusedSends;
        log_.Warning(Str("net: send to peer ", peer, " that is not connected dropped"));
        return false;
    }
    return true;
}

void RelayTransport::Send(PeerId peer, std::span<const uint8_t> data) {
    if (data.size() > MaxMessageSize()) {
        ++stats_.refusedSends;
        log_.Error(
            Str("net: message of ", data.size(), " bytes is larger than ", MaxMessageSize(), "; not sent"));
        return;
    }
    SecureSession* session = nullptr;
    ReliableChannel* channel = nullptr;
    if (!Reachable(peer, session, channel)) return;
    // The channel may turn a message down; it is then dropped and counted, not kept for a later
    // try.
    if (!channel->Send(data)) {
        ++stats_.refusedSends;
        log_.Warning(Str("net: peer ", peer, " is not keeping up; message not sent"));
        return;
    }
    ++stats_.sent;
    // Sent now rather than at the next Poll, which would add up to a frame of delay. During a
    // reconnect this does nothing and the message stays in the channel.
    FlushPeer(peer, *session, *channel);
    Pump();
}

void RelayTransport::SendUnsequenced(PeerId peer, std::span<const uint8_t> data) {
    SecureSession* session = nullptr;
    ReliableChannel* channel = nullptr;
    if (data.size() > MaxMessageSize()) return Send(peer, data); // refused there, with its reason
    if (!Reachable(peer, session, channel)) return;
    // The message then goes the reliable way and is counted in sent, not in sentUnsequenced.
    if (!channel->SendUnreliable(data)) return Send(peer, data); // too large for one datagram
    ++stats_.sentUnsequenced;
    FlushPeer(peer, *session, *channel);
    Pump();
}

void RelayTransport::Disconnect(PeerId peer) {
    if (!config_.host) return;
    auto it = visitors_.find(peer);
    if (it == visitors_.end()) return;
    link_.Send(EncodeKick(peer));
    // Kept for the next Poll. The relay's later PeerLeft finds no entry, so the game sees the
    // disconnect once.
    if (it->second.connected) pending_.push_back({TransportEvent::Kind::Disconnected, peer, {}});
    visitors_.erase(it);
    Pump();
}

void RelayTransport::Shutdown() {
    if (state_ == State::Idle || state_ == State::Closed) return;
    // The goodbye goes out first, and the Pump at the end lets a relay in this process notice it
    // without waiting for another step. The peers are dropped without Disconnected events.
    link_.Close();
    visitors_.clear();
    hostSession_.reset();
    hostChannel_.reset();
    state_ = State::Closed;
    Pump();
}

// --- the reconnect window ------------------------------------------------------------------------

bool RelayTransport::Reconnecting() const {
    // A known break counts at once. The tests below only infer one from more than 3000 ms of
    // silence, before anybody has reported it.
    if (resuming_ || hostAway_) return true;
    if (state_ == State::Ready && link_.Quiet().count() > int64_t(kQuietHostMs)) return true; // this end's network
    // Before the relay notices the host is gone, the silence of a host that owes acknowledgements.
    return !config_.host && state_ == State::Ready && hostChannel_ && !hostChannel_->Idle() && lastHeardMs_ != 0 &&
           NowMs() - lastHeardMs_ > kQuietHostMs;
}

// A link that drops while the game runs is made again; anything earlier is a failure as before.
// A relay that closes the connection on purpose (it is stopping) is not waited for.
void RelayTransport::LinkDropped(OnlineError otherwise, bool onPurpose, std::vector<TransportEvent>& out) {
    // A window of zero or less switches reconnecting off. While resuming, state_ is no longer
    // Ready, so the flag is what lets a failed attempt be followed by another.
    if ((state_ != State::Ready && !resuming_) || onPurpose || config_.reconnectWindow.count() <= 0)
        return Fail(otherwise, out);
    if (!resuming_) {
        // Set on the first drop only, so later drops keep the original start of the window.
        resuming_ = true;
        awaySince_ = Clock::now();
        log_.Warning(Str("net: the link to the relay dropped; reconnecting for up to ",
                         config_.reconnectWindow.count() / 1000, " s"));
    }
    Reconnect();
}

void RelayTransport::Reconnect() {
    link_.Abandon(); // no goodbye: the relay keeps this end's place
    std::string error;
    if (!link_.Connect(config_.relay, error)) log_.Warning("net: reconnecting to the relay failed: " + error);
    // Set even when Connect failed: the link then has no socket and yields no events, and the
    // connect time limit in Poll brings the next attempt.
    state_ = State::Connecting;
    stateSince_ = Clock::now();
}

// Bound again under the same allocation: the sessions and channels go on where they were.
void RelayTransport::Resumed(const RelayFrame& f, std::vector<TransportEvent>& out) {
    // The host keeps this visitor's session under the old id, so datagrams sent under a new one
    // would not find it.
    if (!config_.host && f.connectionId != ownConnection_) {
        log_.Warning("net: the relay gave this visitor another place on its return");
        return Fail(OnlineError::ProtocolError, out);
    }
    const auto away = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - awaySince_);
    resuming_ = false;
    // FlushPeer sends nothing in any other state, so this must be set before the FlushAll below.
    state_ = State::Ready;
    const uint64_t now = NowMs();
    if (config_.host) {
        // Resumed before FlushAll, whose check for lost peers would otherwise hold the time away
        // against them.
        for (auto& [id, v] : visitors_)
            if (v.channel) v.channel->Resume(now);
    } else if (hostChannel_) {
        hostChannel_->Resume(now);
        lastHeardMs_ = now;
    }
    log_.Info(Str("net: back on the relay after ", away.count(), " ms"));
    FlushAll(out);
}

// Gives an identity only once the key exchange with that peer is complete; before that, and for
// unknown peers, nothing.
std::optional<std::array<uint8_t, 32>> RelayTransport::PeerIdentity(PeerId peer) const {
    if (config_.host) {
        auto it = visitors_.find(peer);
        if (it != visitors_.end() && it->second.connected) return it->second.session->PeerIdentity();
    } else if (peer == kHostPeer && hostSession_ && hostSession_->Ready()) {
        return hostSession_->PeerIdentity();
    }
    return std::nullopt;
}

} // namespace bramble
