/*
 * Creates, stores, reloads and uses the device's Ed25519 signing key pair through libsodium.
 * LoadOrCreate first tries the stored file and returns its key if it decodes and passes the
 * consistency check; otherwise it sets the file aside and falls through to making and writing a
 * new pair. Buffers that held key text or seeds are wiped after use, and the destructor wipes the
 * secret key itself.
 */
#include "engine/net/enet/DeviceIdentity.h"
#include "engine/core/Log.h"
#include "engine/storage/FileIO.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramble {
namespace {

constexpr std::string_view kHeader = "bramblecrest identity 1\n";
constexpr size_t kMaxFileSize = 1024;

} // namespace

DeviceIdentity::~DeviceIdentity() {
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

std::unique_ptr<DeviceIdentity> DeviceIdentity::CreateEphemeral() {
    // A result of 1 means the library was already started, so only a negative one is a failure.
    if (sodium_init() < 0) return nullptr;
    std::unique_ptr<DeviceIdentity> id(new DeviceIdentity());
    crypto_sign_keypair(id->publicKey_.data(), id->secretKey_.data());
    return id;
}

std::unique_ptr<DeviceIdentity> DeviceIdentity::LoadOrCreate(const std::filesystem::path& dataDir, Log& log) {
    if (sodium_init() < 0) {
        log.Error("online: the crypto library failed to start");
        return nullptr;
    }
    std::error_code ec;
    // The error code is not examined here; a folder that could not be made shows up as a failed
    // write below.
    std::filesystem::create_directories(dataDir, ec);
    const std::filesystem::path path = dataDir / kFileName;
    std::unique_ptr<DeviceIdentity> id(new DeviceIdentity());

    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // Any group or other permission bit counts: 0644 & 077 is 044, while 0600 gives 0.
        if (st.st_mode & 077) {
            log.Warning("online: identity file was readable by others; made private");
            ::chmod(path.c_str(), 0600);
        }
        std::string error;
        auto text = FileIO::ReadAll(path, kMaxFileSize, &error);
        bool ok = false;
        // The exact length is required: 24 header bytes, 128 hex digits and a newline make 153.
        if (text && text->size() == kHeader.size() + 2 * kSecretKeySize + 1 && text->starts_with(kHeader) &&
            text->back() == '\n') {
            size_t binLen = 0;
            const char* hex = text->data() + kHeader.size();
            // With no end pointer given, a character that is not a hex digit makes the decoding
            // fail instead of stopping early.
            ok = sodium_hex2bin(id->secretKey_.data(), kSecretKeySize, hex, 2 * kSecretKeySize, nullptr,
                                &binLen, nullptr) == 0 &&
                 binLen == kSecretKeySize;
            if (ok) {
                // The secret key holds the public key too; a mismatch means the file was damaged.
                std::array<uint8_t, kPublicKeySize> derived{};
                // An Ed25519 secret key is the 32-byte seed followed by the public key. One public
                // key is read from the second half, the other computed from the seed, and the two
                // must agree.
                crypto_sign_ed25519_sk_to_pk(derived.data(), id->secretKey_.data());
                std::array<uint8_t, 32> seed{};
                crypto_sign_ed25519_sk_to_seed(seed.data(), id->secretKey_.data());
                std::array<uint8_t, kSecretKeySize> rebuilt{};
                crypto_sign_seed_keypair(id->publicKey_.data(), rebuilt.data(), seed.data());
                ok = sodium_memcmp(derived.data(), id->publicKey_.data(), kPublicKeySize) == 0;
                sodium_memzero(seed.data(), seed.size());
                sodium_memzero(rebuilt.data(), rebuilt.size());
            }
        }
        // Wiped before the return below, so both outcomes are covered.
        if (text) sodium_memzero(text->data(), text->size());
        if (ok) return id;
        auto moved = FileIO::Quarantine(path);
        log.Warning(Str("online: identity file unreadable; moved aside as ", moved.filename().string(),
                        " and a new identity made"));
    }

    // Overwrites whatever a failed load left in either key.
    crypto_sign_keypair(id->publicKey_.data(), id->secretKey_.data());
    std::string text(kHeader);
    // The extra byte holds the terminator sodium_bin2hex writes; it is not copied into the file
    // text.
    std::string hex(2 * kSecretKeySize + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), id->secretKey_.data(), kSecretKeySize);
    text.append(hex.data(), 2 * kSecretKeySize);
    text.push_back('\n');
    std::string error;
    bool written = FileIO::WriteAtomic(path, text, &error, 0600);
    sodium_memzero(hex.data(), hex.size());
    sodium_memzero(text.data(), text.size());
    // An identity that cannot be stored is not handed out, as the next start would produce a
    // different one.
    if (!written) {
        log.Error(Str("online: cannot store the device identity in ", dataDir.string(), ": ", error));
        return nullptr;
    }
    log.Info(Str("online: new device identity ", id->ShortId()));
    return id;
}

std::array<uint8_t, DeviceIdentity::kSignatureSize>
DeviceIdentity::Sign(std::span<const uint8_t> message) const {
    std::array<uint8_t, kSignatureSize> sig{};
    crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), secretKey_.data());
    return sig;
}

bool DeviceIdentity::Verify(std::span<const uint8_t> message,
                            std::span<const uint8_t, kSignatureSize> signature,
                            std::span<const uint8_t, kPublicKeySize> publicKey) {
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), publicKey.data()) ==
           0;
}

std::string DeviceIdentity::ShortId() const {
    // Eight key bytes make 16 digits plus the terminator.
    char hex[17];
    sodium_bin2hex(hex, sizeof hex, publicKey_.data(), 8);
    return hex;
}

} // namespace bramble
