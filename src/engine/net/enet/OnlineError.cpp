/*
 * Turns an error code into a short fixed English text; the views point at string literals, so they
 * stay valid for the whole run and need no copying.
 */
#include "engine/net/enet/OnlineError.h"

namespace bramble {

std::string_view OnlineErrorName(OnlineError error) {
    // Without a default label, compilers that warn about unhandled enumerators can point here when
    // a new error is added.
    switch (error) {
    case OnlineError::None:
        return "none";
    case OnlineError::NotInitialized:
        return "online services not initialised";
    case OnlineError::NotSignedIn:
        return "not signed in";
    case OnlineError::IdentityUnavailable:
        return "device identity unavailable";
    case OnlineError::NoRelay:
        return "no relay available";
    case OnlineError::RelayUnreachable:
        return "relay unreachable";
    case OnlineError::Timeout:
        return "relay did not answer in time";
    case OnlineError::AllocationRefused:
        return "allocation refused";
    case OnlineError::JoinCodeMalformed:
        return "join code malformed";
    case OnlineError::JoinCodeNotFound:
        return "join code not found or expired";
    case OnlineError::AllocationFull:
        return "allocation full";
    case OnlineError::TooManyAttempts:
        return "too many join attempts";
    case OnlineError::BadToken:
        return "relay token refused";
    case OnlineError::RelayLost:
        return "connection to the relay lost";
    case OnlineError::ProtocolError:
        return "protocol error";
    case OnlineError::ServiceUnavailable:
        return "relay service busy or unavailable, try again shortly";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer, so
    // the function still returns a usable text.
    return "unknown";
}

} // namespace bramble
