#pragma once
// Ed25519 signatures on OpenSSL 3: the update server signs its list with a
// private key that never leaves the maker; the main program and the updater
// check it with the public key of the settings. Public keys are the raw 32 bytes, signatures
// the raw 64 bytes. Safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;

// True only for a well-formed key and a signature of exactly these bytes.
bool VerifyEd25519(const std::vector<std::uint8_t>& publicKey, std::string_view message,
                   const std::vector<std::uint8_t>& signature);

// A private key read from a PEM file (as `openssl genpkey -algorithm ed25519`
// writes it). Owns the key; not copyable.
class Ed25519PrivateKey {
public:
    // Nullopt with a reason in error when the file is unreadable or holds no Ed25519 key.
    static std::optional<Ed25519PrivateKey> FromPemFile(const std::string& path, std::string& error);
    // A fresh key (tests and tools).
    static Ed25519PrivateKey Generate();

    Ed25519PrivateKey(Ed25519PrivateKey&& other) noexcept;
    Ed25519PrivateKey& operator=(Ed25519PrivateKey&& other) noexcept;
    ~Ed25519PrivateKey();
    Ed25519PrivateKey(const Ed25519PrivateKey&) = delete;
    Ed25519PrivateKey& operator=(const Ed25519PrivateKey&) = delete;

    std::vector<std::uint8_t> Sign(std::string_view message) const;
    std::vector<std::uint8_t> PublicKey() const;
    // The key in PEM, for writing a generated key to a file.
    std::string ToPem() const;

private:
    explicit Ed25519PrivateKey(void* key) : key_(key) {}
    void* key_;  // EVP_PKEY*, kept opaque so that callers need no OpenSSL headers
};
