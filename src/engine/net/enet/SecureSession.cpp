/*
 * Turns one signed message from each side into a pair of session keys, then encrypts and decrypts
 * numbered messages with them. The visitor calls MakeHello, the host feeds the result to
 * AcceptHello and returns its ack, and the visitor finishes with AcceptHelloAck. Each side then
 * sets ready_, which Seal and Open require. The long-term identity key only signs; the session
 * keys come from the ephemeral pair made in the constructor, so they belong to this one session.
 */
#include "engine/net/enet/SecureSession.h"
#include "engine/net/enet/DeviceIdentity.h"
#include <cstring>
#include <sodium.h>

namespace bramble {
namespace {

// Both ends must use the same bytes here: the text starts each signed transcript, so changing it
// makes signatures from the other wording fail.
constexpr std::string_view kContext = "bramblecrest session 1";

// Writes the counter little-endian into the last eight bytes, leaving the first four zero. Counter
// 258 (0x0102) gives nonce[4] = 2 and nonce[5] = 1.
void CounterNonce(uint64_t counter, uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES]) {
    std::memset(nonce, 0, crypto_aead_chacha20poly1305_IETF_NPUBBYTES);
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = uint8_t(counter >> (8 * i));
}

} // namespace

SecureSession::SecureSession(Role role, const DeviceIdentity& identity) : role_(role), identity_(identity) {
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) return;
    crypto_kx_keypair(ephemeralPublic_.data(), ephemeralSecret_.data());
}

SecureSession::~SecureSession() {
    // sodium_memzero is used because a compiler may drop a plain memset on memory that is about to
    // die.
    sodium_memzero(ephemeralSecret_.data(), ephemeralSecret_.size());
    sodium_memzero(rxKey_.data(), rxKey_.size());
    sodium_memzero(txKey_.data(), txKey_.size());
}

// The signer's ephemeral key comes first and the other side's second, so a verifier passes the
// received key first and its own after it. The type byte keeps a Hello signature from passing as a
// HelloAck.
void SecureSession::Transcript(SessionType type, std::span<const uint8_t> ephemeral,
                               std::span<const uint8_t> peerEphemeral, std::vector<uint8_t>& out) {
    out.assign(kContext.begin(), kContext.end());
    out.push_back(uint8_t(type));
    out.insert(out.end(), ephemeral.begin(), ephemeral.end());
    out.insert(out.end(), peerEphemeral.begin(), peerEphemeral.end());
}

std::vector<uint8_t> SecureSession::SignedHandshake(SessionType type,
                                                    std::span<const uint8_t> peerEphemeral) {
    SessionHandshake h;
    h.ephemeralKey = ephemeralPublic_;
    h.identityKey = identity_.PublicKey();
    std::vector<uint8_t> transcript;
    Transcript(type, ephemeralPublic_, peerEphemeral, transcript);
    h.signature = identity_.Sign(transcript);
    return EncodeSessionHandshake(type, h);
}

bool SecureSession::VerifyHandshake(const SessionDatagram& d, std::span<const uint8_t> ownEphemeral,
                                    std::string& why) {
    std::vector<uint8_t> transcript;
    Transcript(d.type, d.handshake.ephemeralKey, ownEphemeral, transcript);
    if (!DeviceIdentity::Verify(transcript, d.handshake.signature, d.handshake.identityKey)) {
        why = "handshake signature does not verify";
        return false;
    }
    // Stored only once the signature proves that the sender holds this identity key.
    peerIdentity_ = d.handshake.identityKey;
    return true;
}

std::vector<uint8_t> SecureSession::MakeHello() {
    helloSent_ = true;
    // No host key is known yet, so the peer part of the transcript is empty; AcceptHello verifies
    // with the same empty span.
    return SignedHandshake(SessionType::Hello, {});
}

bool SecureSession::AcceptHello(std::span<const uint8_t> datagram, std::vector<uint8_t>& ack,
                                std::string& why) {
    // A hello after completion is refused because the ephemeral secret is wiped by then. A failed
    // one leaves ready_ false, so another can still be tried.
    if (role_ != Role::Host || ready_) {
        why = "unexpected hello";
        return false;
    }
    auto d = DecodeSessionDatagram(datagram, &why);
    if (!d) return false;
    if (d->type != SessionType::Hello) {
        why = "expected hello";
        return false;
    }
    if (!VerifyHandshake(*d, {}, why)) return false;
    // The host takes libsodium's server role and the visitor the client role, which makes one
    // side's rxKey_ equal the other's txKey_.
    if (crypto_kx_server_session_keys(rxKey_.data(), txKey_.data(), ephemeralPublic_.data(),
                                      ephemeralSecret_.data(), d->handshake.ephemeralKey.data()) != 0) {
        why = "bad key-exchange key";
        return false;
    }
    ack = SignedHandshake(SessionType::HelloAck, d->handshake.ephemeralKey);
    sodium_memzero(ephemeralSecret_.data(), ephemeralSecret_.size());
    ready_ = true;
    return true;
}

bool SecureSession::AcceptHelloAck(std::span<const uint8_t> datagram, std::string& why) {
    if (role_ != Role::Visitor || ready_ || !helloSent_) {
        why = "unexpected hello answer";
        return false;
    }
    auto d = DecodeSessionDatagram(datagram, &why);
    if (!d) return false;
    if (d->type != SessionType::HelloAck) {
        why = "expected hello answer";
        return false;
    }
    // The host signed our ephemeral key with its own, so an answer to another Hello is refused.
    if (!VerifyHandshake(*d, ephemeralPublic_, why)) return false;
    if (crypto_kx_client_session_keys(rxKey_.data(), txKey_.data(), ephemeralPublic_.data(),
                                      ephemeralSecret_.data(), d->handshake.ephemeralKey.data()) != 0) {
        why = "bad key-exchange key";
        return false;
    }
    sodium_memzero(ephemeralSecret_.data(), ephemeralSecret_.size());
    ready_ = true;
    return true;
}

bool SecureSession::Seal(std::span<const uint8_t> plaintext, std::vector<uint8_t>& out) {
    // A nonce must not repeat under one key, so sealing stops before the counter can wrap; out is
    // then left untouched.
    if (!ready_ || sendCounter_ == UINT64_MAX) return false;
    uint64_t counter = ++sendCounter_;
    out.clear();
    out.reserve(kSessionOverhead + plaintext.size());
    // The header goes in first because the encryption below authenticates it as additional data.
    // It stays readable, but changing it makes Open fail.
    EncodeSessionDataHeader(counter, out);
    out.resize(kSessionDataHeaderSize + plaintext.size() + kSessionTagSize);
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    CounterNonce(counter, nonce);
    unsigned long long written = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data() + kSessionDataHeaderSize, &written, plaintext.data(),
                                              plaintext.size(), out.data(), kSessionDataHeaderSize, nullptr,
                                              nonce, txKey_.data());
    out.resize(kSessionDataHeaderSize + size_t(written));
    return true;
}

SecureSession::OpenResult SecureSession::Open(std::span<const uint8_t> datagram,
                                              std::vector<uint8_t>& plaintext) {
    auto d = DecodeSessionDatagram(datagram);
    if (!d || d->type != SessionType::Data) return OpenResult::Malformed;
    if (!ready_) return OpenResult::NotReady;
    // Checked before decrypting but recorded only after it succeeds; otherwise a forged datagram
    // with a high counter could make genuine ones look replayed.
    if (!window_.Check(d->counter)) return OpenResult::Replayed;
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    CounterNonce(d->counter, nonce);
    plaintext.resize(d->ciphertext.size() - kSessionTagSize);
    unsigned long long len = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plaintext.data(), &len, nullptr, d->ciphertext.data(),
                                                  d->ciphertext.size(), d->header.data(), d->header.size(),
                                                  nonce, rxKey_.data()) != 0) {
        // Leaves the caller no bytes that failed authentication.
        plaintext.clear();
        return OpenResult::Forged;
    }
    plaintext.resize(size_t(len));
    window_.Accept(d->counter);
    return OpenResult::Ok;
}

const char* SecureSession::OpenResultName(OpenResult r) {
    // Without a default case, compilers can warn when a new result has no name here.
    switch (r) {
    case OpenResult::Ok:
        return "ok";
    case OpenResult::Malformed:
        return "malformed";
    case OpenResult::NotReady:
        return "before the key exchange";
    case OpenResult::Replayed:
        return "replayed";
    case OpenResult::Forged:
        return "forged";
    }
    return "?";
}

} // namespace bramble
