/*
 * Turns a request for a relay allocation or a join into a short-lived link that sends one prepared
 * frame and waits for the answer. A request is queued with its link already connecting, and Poll
 * drives it: the frame goes out once the link is up, and the answer, a lost link or the time limit
 * leads to Finish, which fills the shared result and queues the continuation. Initialize and then
 * SignIn must succeed before a request can reach a relay. With no relay configured, hosting starts
 * one in this process, stepped from Poll and from the pump given to transports.
 */
#include "engine/net/enet/OnlineServices.h"
#include "engine/core/Log.h"
#include "engine/net/enet/DeviceIdentity.h"
#include "engine/net/relaywire/JoinCode.h"
#include <enet/enet.h>
#include <sodium.h>

namespace bramble {

// One request on its way. Just one of allocation and join is set, matching kind, and Finish goes
// by that pointer to know which result to fill.
struct OnlineServices::Request {
    RelayFrameType kind = RelayFrameType::CreateAllocation;
    RelayEndpoint relay;
    RelayLink link;
    // Kept after it is sent, because a redirected join sends the same bytes again to the second
    // relay.
    std::vector<uint8_t> frame;
    // Start of the time limit. A redirect sets it anew, so with the default of 5000 ms a join that
    // is sent on can take about 10 s.
    Clock::time_point started = Clock::now();
    int redirects = 0;
    bool finished = false;
    std::shared_ptr<OnlineResult<RelayAllocation>> allocation;
    OnlineContinuation<RelayAllocation> allocationThen;
    std::shared_ptr<OnlineResult<JoinAllocation>> join;
    OnlineContinuation<JoinAllocation> joinThen;
};

namespace {

OnlineError FromRefusal(RelayRefusal reason, RelayFrameType request) {
    switch (reason) {
    case RelayRefusal::Malformed:
        return OnlineError::JoinCodeMalformed;
    case RelayRefusal::NotFound:
        return OnlineError::JoinCodeNotFound;
    case RelayRefusal::Full:
        return OnlineError::AllocationFull;
    case RelayRefusal::TooManyAttempts:
        return OnlineError::TooManyAttempts;
    case RelayRefusal::BadToken:
        return OnlineError::BadToken;
    case RelayRefusal::Unavailable:
        return OnlineError::ServiceUnavailable;
    case RelayRefusal::NoCapacity:
    case RelayRefusal::BadRequest:
        // The same two reasons are an ordinary refusal for a host asking for an allocation, but
        // make no sense as an answer to a join, which reports them as a protocol error.
        return request == RelayFrameType::CreateAllocation ? OnlineError::AllocationRefused
                                                           : OnlineError::ProtocolError;
    }
    return OnlineError::ProtocolError;
}

} // namespace

OnlineServices::OnlineServices(Log& log, OnlineServicesOptions options)
    : log_(log), options_(std::move(options)) {}

OnlineServices::~OnlineServices() {
    // Destroying a request closes its link, which may still say goodbye to the relay, so this goes
    // before the relay is let go. Transports share ownership of the relay through their pump, so
    // it can outlive this object.
    requests_.clear();
    localRelay_.reset();
}

OnlineError OnlineServices::Initialize() {
    if (initialized_) return OnlineError::None;
    // sodium_init returns 1 when the library was already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0 || enet_initialize() != 0) {
        log_.Error("online: the network or crypto library failed to start");
        return OnlineError::NotInitialized;
    }
    initialized_ = true;
    return OnlineError::None;
}

OnlineError OnlineServices::SignIn() {
    if (!initialized_) return OnlineError::NotInitialized;
    // A second sign-in keeps the identity already handed out; after a failure identity_ is still
    // null, so the call can be repeated.
    if (identity_) return OnlineError::None;
    identity_ = DeviceIdentity::LoadOrCreate(options_.dataDir, log_);
    if (!identity_) return OnlineError::IdentityUnavailable;
    log_.Info(Str("online: signed in as ", identity_->ShortId()));
    return OnlineError::None;
}

OnlineError OnlineServices::Precheck() const {
    if (!initialized_) return OnlineError::NotInitialized;
    if (!identity_) return OnlineError::NotSignedIn;
    return OnlineError::None;
}

// On success error is left as it was; on failure it is set and nothing is returned, so the caller
// may read the endpoint only while its error is still None.
std::optional<RelayEndpoint> OnlineServices::RelayForHosting(OnlineError& error) {
    if (options_.relay) return options_.relay;
    if (!localRelay_) {
        std::string why = "no local relay available";
        // The relay is kept for later allocations. When the factory yields nothing, the next call
        // tries again, and without a factory the default text in why is what gets logged.
        if (localRelayFactory_) localRelay_ = localRelayFactory_(why);
        if (!localRelay_) {
            log_.Error(Str("online: cannot start a relay in this game: ", why));
            error = OnlineError::NoRelay;
            return std::nullopt;
        }
    }
    return RelayEndpoint{"127.0.0.1", localRelay_->Port()};
}

RelayEndpoint OnlineServices::RelayForJoining() const {
    if (options_.relay) return *options_.relay;
    // A relay already running in this process is preferred, since its port need not be the default
    // one.
    return RelayEndpoint{"127.0.0.1", localRelay_ ? localRelay_->Port() : kDefaultRelayPort};
}

OnlineFuture<RelayAllocation> OnlineServices::CreateAllocation(int maxConnections,
                                                               OnlineContinuation<RelayAllocation> then) {
    auto r = std::make_unique<Request>();
    r->kind = RelayFrameType::CreateAllocation;
    r->allocation = std::make_shared<OnlineResult<RelayAllocation>>();
    r->allocationThen = std::move(then);
    auto future = r->allocation;
    OnlineError error = Precheck();
    // The count travels as one byte: 255 still fits, while 256 would become 0 in the cast below.
    if (error == OnlineError::None && (maxConnections < 1 || maxConnections > 255))
        error = OnlineError::AllocationRefused;
    std::optional<RelayEndpoint> relay;
    if (error == OnlineError::None) relay = RelayForHosting(error);
    std::string why;
    if (error == OnlineError::None) {
        r->relay = *relay;
        r->frame = EncodeCreateAllocation(uint8_t(maxConnections));
        if (!r->link.Connect(r->relay, why)) error = OnlineError::RelayUnreachable;
    }
    if (error != OnlineError::None) {
        if (!why.empty()) log_.Warning(Str("online: ", why));
        // The future is already done when the caller gets it, but the finished request is queued
        // all the same; its continuation waits for the next Poll and so never runs inside this
        // call.
        Finish(*r, error, nullptr);
    }
    requests_.push_back(std::move(r));
    return future;
}

OnlineFuture<JoinAllocation> OnlineServices::JoinAllocationByCode(const std::string& code,
                                                                  OnlineContinuation<JoinAllocation> then,
                                                                  std::optional<RelayEndpoint> relay) {
    auto r = std::make_unique<Request>();
    r->kind = RelayFrameType::JoinByCode;
    r->join = std::make_shared<OnlineResult<JoinAllocation>>();
    r->joinThen = std::move(then);
    auto future = r->join;
    OnlineError error = Precheck();
    if (error == OnlineError::None && !IsWellFormedJoinCode(code)) error = OnlineError::JoinCodeMalformed;
    std::string why;
    if (error == OnlineError::None) {
        // A relay named by the caller wins over the configured one, which in turn wins over this
        // machine.
        r->relay = relay ? *relay : RelayForJoining();
        r->frame = EncodeJoinByCode(code);
        if (!r->link.Connect(r->relay, why)) error = OnlineError::RelayUnreachable;
    }
    if (error != OnlineError::None) {
        if (!why.empty()) log_.Warning(Str("online: ", why));
        Finish(*r, error, nullptr);
    }
    requests_.push_back(std::move(r));
    return future;
}

// Every outcome of a request ends here and the first one counts, as later calls return at once. A
// null reply marks a failure and leaves value at its defaults.
void OnlineServices::Finish(Request& r, OnlineError error, const RelayFrame* reply) {
    if (r.finished) return;
    r.finished = true;
    r.link.Close();
    if (error != OnlineError::None)
        log_.Warning(Str("online: ", r.kind == RelayFrameType::CreateAllocation ? "allocation" : "join",
                         " failed: ", OnlineErrorName(error)));
    if (r.allocation) {
        auto& a = *r.allocation;
        a.error = error;
        if (reply) {
            a.value.relay = r.relay;
            a.value.allocationId = reply->allocationId;
            a.value.joinCode = reply->code;
            a.value.maxConnections = reply->maxConnections;
            a.value.hostToken = reply->token;
        }
        a.done = true;
        // The closure holds the result itself, because Poll erases the Request before the
        // continuation runs.
        if (r.allocationThen)
            completions_.push_back([then = std::move(r.allocationThen), res = r.allocation] { then(*res); });
    } else {
        auto& j = *r.join;
        j.error = error;
        if (reply) {
            j.value.relay = r.relay;
            j.value.allocationId = reply->allocationId;
            j.value.visitorToken = reply->token;
        }
        j.done = true;
        if (r.joinThen) completions_.push_back([then = std::move(r.joinThen), res = r.join] { then(*res); });
    }
}

// Another relay of the fleet holds the code. It is asked once; a second redirect means the fleet
// disagrees with itself, and following it could go round in circles.
void OnlineServices::FollowRedirect(Request& r, const RelayFrame& f) {
    // The first redirect raises the count to 1 and is followed; the second makes it 2 and ends the
    // join.
    if (++r.redirects > 1) {
        log_.Warning("online: the relay sent the join on more than once; giving up");
        return Finish(r, OnlineError::ProtocolError, nullptr);
    }
    r.link.Close();
    // Finish copies this endpoint into the result, so the visitor's transport will connect to the
    // relay that really holds the allocation.
    r.relay = RelayEndpoint{f.relayHost, f.relayPort};
    log_.Info(Str("online: the join code is held by relay ", r.relay.ToString(), "; asking there"));
    std::string why;
    if (!r.link.Connect(r.relay, why)) {
        log_.Warning(Str("online: ", why));
        return Finish(r, OnlineError::RelayUnreachable, nullptr);
    }
    r.started = Clock::now();
}

void OnlineServices::StepLocalRelay() {
    if (localRelay_) localRelay_->Step();
}

void OnlineServices::Poll() {
    StepLocalRelay();
    std::vector<RelayLink::Event> events;
    for (auto& r : requests_) {
        if (r->finished) continue;
        events.clear();
        r->link.Service(events);
        for (auto& ev : events) {
            // An earlier event of this batch may have ended the request, and what follows it no
            // longer matters.
            if (r->finished) break;
            if (ev.kind == RelayLink::Event::Kind::Connected) {
                // RelayLink::Send refuses frames before the connection is up, so the frame waits
                // for this event.
                r->link.Send(r->frame);
                // A relay in this process gets a chance to read the frame now instead of one Poll
                // later.
                StepLocalRelay();
            } else if (ev.kind == RelayLink::Event::Kind::Disconnected) {
                Finish(*r, OnlineError::RelayUnreachable, nullptr);
            } else if (ev.kind == RelayLink::Event::Kind::Busy) {
                Finish(*r, OnlineError::ServiceUnavailable, nullptr);
            } else {
                std::string why;
                auto f = DecodeRelayFrame(ev.frame, &why);
                const RelayFrameType expected = r->kind == RelayFrameType::CreateAllocation
                                                    ? RelayFrameType::AllocationCreated
                                                    : RelayFrameType::JoinAccepted;
                if (f && f->type == expected) {
                    Finish(*r, OnlineError::None, &*f);
                } else if (f && f->type == RelayFrameType::Redirect && r->kind == RelayFrameType::JoinByCode) {
                    FollowRedirect(*r, *f);
                    // The link has been connected anew, so the remaining events belong to the old
                    // connection.
                    break;
                } else if (f && f->type == RelayFrameType::Refused) {
                    Finish(*r, FromRefusal(f->reason, r->kind), nullptr);
                } else {
                    log_.Warning(Str("online: unexpected answer from the relay: ", f ? "wrong frame" : why));
                    Finish(*r, OnlineError::ProtocolError, nullptr);
                }
            }
        }
        if (!r->finished && Clock::now() - r->started > options_.requestTimeout)
            Finish(*r, r->link.Connected() ? OnlineError::Timeout : OnlineError::RelayUnreachable, nullptr);
    }
    std::erase_if(requests_, [](const auto& r) { return r->finished; });
    // Continuations may start new requests, so they run after the list is settled.
    auto done = std::move(completions_);
    // A moved-from vector has no promised content, so it is emptied. A continuation whose new
    // request fails at once adds to this list, and that entry runs in the next Poll, not in the
    // loop below.
    completions_.clear();
    for (auto& f : done)
        f();
}

std::unique_ptr<RelayTransport> OnlineServices::CreateTransport(const RelayEndpoint& relay,
                                                                uint64_t allocationId,
                                                                const RelayToken& token, bool host) {
    if (!identity_) return nullptr;
    RelayTransportConfig c;
    c.relay = relay;
    c.allocationId = allocationId;
    c.token = token;
    c.host = host;
    c.connectTimeout = options_.requestTimeout;
    // The transport can step the local relay itself, so its traffic need not wait for Poll here;
    // the captured pointer keeps the relay alive as long as the transport needs it.
    if (localRelay_) c.pump = [relay = localRelay_] { relay->Step(); };
    return std::make_unique<RelayTransport>(log_, identity_, std::move(c));
}

std::unique_ptr<RelayTransport> OnlineServices::CreateHostTransport(const RelayAllocation& allocation) {
    return CreateTransport(allocation.relay, allocation.allocationId, allocation.hostToken, true);
}

std::unique_ptr<RelayTransport> OnlineServices::CreateClientTransport(const JoinAllocation& allocation) {
    return CreateTransport(allocation.relay, allocation.allocationId, allocation.visitorToken, false);
}

void OnlineServices::OnShutdown(Device&) {
    // Open requests are dropped without Finish: their futures stay not done and their
    // continuations do not run.
    requests_.clear();
    completions_.clear();
    localRelay_.reset();
}

} // namespace bramble
