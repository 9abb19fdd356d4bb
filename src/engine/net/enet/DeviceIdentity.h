#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace bramble {

class Log;

// The anonymous identity of a device: a signing key pair made on first run and kept in the data
// folder, readable by the user only. Peers see the public key; the secret never leaves the file.
class DeviceIdentity {
public:
    static constexpr const char* kFileName = "online_identity.key";
    static constexpr size_t kPublicKeySize = 32;
    static constexpr size_t kSecretKeySize = 64;
    static constexpr size_t kSignatureSize = 64;

    ~DeviceIdentity();
    DeviceIdentity(const DeviceIdentity&) = delete;
    DeviceIdentity& operator=(const DeviceIdentity&) = delete;

    // Loads the identity from dataDir, or makes and stores a new one. A damaged file is moved
    // aside (logged) and replaced; a file others can read is made private again. Nothing when the
    // folder cannot be written.
    static std::unique_ptr<DeviceIdentity> LoadOrCreate(const std::filesystem::path& dataDir, Log& log);
    // A fresh identity that is not stored (tests, benchmarks).
    static std::unique_ptr<DeviceIdentity> CreateEphemeral();

    const std::array<uint8_t, kPublicKeySize>& PublicKey() const { return publicKey_; }
    std::array<uint8_t, kSignatureSize> Sign(std::span<const uint8_t> message) const;
    static bool Verify(std::span<const uint8_t> message, std::span<const uint8_t, kSignatureSize> signature,
                       std::span<const uint8_t, kPublicKeySize> publicKey);
    // The first bytes of the public key in hex, for log lines.
    std::string ShortId() const;

private:
    DeviceIdentity() = default;

    std::array<uint8_t, kPublicKeySize> publicKey_{};
    std::array<uint8_t, kSecretKeySize> secretKey_{};
};

} // namespace bramble
