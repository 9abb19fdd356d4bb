#pragma once
#include <string_view>

namespace bramble {

// What an online-services call can fail with; the game maps these to the texts it shows.
enum class OnlineError {
    None,
    NotInitialized,      // Initialize was not called or failed
    NotSignedIn,         // relay calls need the device identity
    IdentityUnavailable, // the identity file cannot be read or written
    NoRelay,             // no relay configured and no local relay could be started
    RelayUnreachable,    // no connection to the relay within the time limit
    Timeout,             // connected, but the relay did not answer in time
    AllocationRefused,   // the relay would not create the allocation
    JoinCodeMalformed,   // not a join code (checked before anything is sent)
    JoinCodeNotFound,    // no such code, or its allocation expired
    AllocationFull,      // every connection of the allocation is taken
    TooManyAttempts,     // too many failed joins from this address; try again in a minute
    BadToken,            // the relay did not accept the token for this allocation
    RelayLost,           // the connection to the relay ended
    ProtocolError,       // the relay or the peer sent something that makes no sense
    ServiceUnavailable,  // the relay is busy or cannot reach its fleet's registry; try again shortly
};

std::string_view OnlineErrorName(OnlineError error);

} // namespace bramble
