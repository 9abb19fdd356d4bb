#pragma once
#include "engine/net/relaywire/ReplayWindow.h"
#include "engine/net/relaywire/SessionDatagram.h"
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bramble {

class DeviceIdentity;

// The end-to-end encryption between the host and one visitor. The visitor opens with Hello, the
// host answers HelloAck; each side signs its ephemeral key-exchange key with its device identity,
// and the exchange gives one key per direction. Data datagrams are sealed with counter nonces; a
// replay window drops datagrams seen before, and the tag check drops forged ones.
class SecureSession {
public:
    enum class Role { Host, Visitor };
    enum class OpenResult { Ok, Malformed, NotReady, Replayed, Forged };

    SecureSession(Role role, const DeviceIdentity& identity);
    ~SecureSession();
    SecureSession(const SecureSession&) = delete;
    SecureSession& operator=(const SecureSession&) = delete;

    // Visitor: the first datagram to send.
    std::vector<uint8_t> MakeHello();
    // Host: takes the visitor's Hello and gives the HelloAck to send back; ready afterwards.
    bool AcceptHello(std::span<const uint8_t> datagram, std::vector<uint8_t>& ack, std::string& why);
    // Visitor: takes the host's HelloAck; ready afterwards.
    bool AcceptHelloAck(std::span<const uint8_t> datagram, std::string& why);

    bool Ready() const { return ready_; }
    // A Data datagram carrying the plaintext; false when not ready.
    bool Seal(std::span<const uint8_t> plaintext, std::vector<uint8_t>& out);
    OpenResult Open(std::span<const uint8_t> datagram, std::vector<uint8_t>& plaintext);

    const std::array<uint8_t, 32>& PeerIdentity() const { return peerIdentity_; }
    static const char* OpenResultName(OpenResult r);

private:
    std::vector<uint8_t> SignedHandshake(SessionType type, std::span<const uint8_t> peerEphemeral);
    bool VerifyHandshake(const SessionDatagram& d, std::span<const uint8_t> ownEphemeral, std::string& why);
    static void Transcript(SessionType type, std::span<const uint8_t> ephemeral,
                           std::span<const uint8_t> peerEphemeral, std::vector<uint8_t>& out);

    Role role_;
    const DeviceIdentity& identity_;
    std::array<uint8_t, 32> ephemeralPublic_{};
    std::array<uint8_t, 32> ephemeralSecret_{};
    std::array<uint8_t, 32> peerIdentity_{};
    std::array<uint8_t, 32> rxKey_{};
    std::array<uint8_t, 32> txKey_{};
    uint64_t sendCounter_ = 0;
    ReplayWindow window_;
    bool helloSent_ = false;
    bool ready_ = false;
};

} // namespace bramble
