/*
 * Adapts the engine's online relay client to callback-style hosting and joining. A relay answer
 * becomes a ServiceOutcome: a failure kind with the error's name, or a factory that builds the
 * transport later from the allocation. SignIn calls its continuation before it returns, while the
 * other requests answer from the callback handed to the relay client. Callbacks and factories hold
 * a pointer to the online services, not to this object, so the services must outlive them.
 */
#include "multiplayer/RelayMultiplayerServices.h"
#include "engine/net/enet/OnlineServices.h"

namespace bramble {

namespace {
// The relay's own answers (no such code, full, refused) against failures to reach it at all.
ServiceFailure Classify(OnlineError e) {
    switch (e) {
    case OnlineError::None:
        return ServiceFailure::None;
    case OnlineError::AllocationRefused:
    case OnlineError::JoinCodeMalformed:
    case OnlineError::JoinCodeNotFound:
    case OnlineError::AllocationFull:
    case OnlineError::TooManyAttempts:
    case OnlineError::BadToken:
    case OnlineError::Timeout:
    case OnlineError::ProtocolError:
    case OnlineError::ServiceUnavailable:
        return ServiceFailure::RelayError;
    default:
        return ServiceFailure::Other;
    }
}

ServiceOutcome Failed(OnlineError e) {
    ServiceOutcome o;
    o.failure = Classify(e);
    o.detail = std::string(OnlineErrorName(e));
    return o;
}
} // namespace

void RelayMultiplayerServices::SignIn(ServiceContinuation done) {
    OnlineError e = online_.Initialize();
    // Signs in only after a successful Initialize and only when not signed in yet, so a repeated
    // call reports success without a second sign-in.
    if (e == OnlineError::None && !online_.IsSignedIn()) e = online_.SignIn();
    if (done) done(e == OnlineError::None ? ServiceOutcome{} : Failed(e));
}

void RelayMultiplayerServices::CreateAllocation(int maxConnections, ServiceContinuation done) {
    OnlineServices* online = &online_;
    online_.CreateAllocation(maxConnections, [online, done](const OnlineResult<RelayAllocation>& r) {
        if (!done) return;
        if (r.error != OnlineError::None) {
            done(Failed(r.error));
            return;
        }
        ServiceOutcome o;
        o.joinCode = r.value.joinCode;
        // The factory may run after this callback has returned, when r is gone, so it captures its
        // own copy of the allocation.
        RelayAllocation allocation = r.value;
        o.transport = [online, allocation](Device&, bool) -> std::unique_ptr<Transport> {
            return online->CreateHostTransport(allocation);
        };
        done(o);
    });
}

void RelayMultiplayerServices::JoinAllocation(const std::string& code, ServiceContinuation done) {
    JoinThrough(code, std::nullopt, std::move(done));
}

void RelayMultiplayerServices::JoinThrough(const std::string& code, std::optional<RelayEndpoint> relay,
                                           ServiceContinuation done) {
    OnlineServices* online = &online_;
    online_.JoinAllocationByCode(code, [online, done](const OnlineResult<::bramble::JoinAllocation>& r) {
        if (!done) return;
        if (r.error != OnlineError::None) {
            done(Failed(r.error));
            return;
        }
        // Unlike hosting, the outcome carries no join code: the caller supplied it.
        ServiceOutcome o;
        ::bramble::JoinAllocation allocation = r.value;
        o.transport = [online, allocation](Device&, bool) -> std::unique_ptr<Transport> {
            return online->CreateClientTransport(allocation);
        };
        done(o);
    }, relay);
}

} // namespace bramble
