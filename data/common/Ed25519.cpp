/*
 * Signs and verifies messages with Ed25519 through OpenSSL's EVP interface. A private key comes
 * from a PEM file or a fresh generation, is held as an opaque pointer with one owner, and then
 * signs, gives its public half or is written out as PEM. Verification needs only the raw public
 * key. OpenSSL objects used within a call sit in smart pointers, so early returns and exceptions
 * free them.
 */
#include "data/common/Ed25519.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Gives the opaque member its real type back; ownership stays with the caller.
EVP_PKEY* Key(void* key) {
    return static_cast<EVP_PKEY*>(key);
}

}  // namespace

// Malformed input and OpenSSL failures give false just as a wrong signature does, so the caller
// cannot tell them apart.
bool VerifyEd25519(const std::vector<std::uint8_t>& publicKey, std::string_view message,
                   const std::vector<std::uint8_t>& signature) {
    if (publicKey.size() != kEd25519PublicKeyBytes || signature.size() != kEd25519SignatureBytes) return false;
    KeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    ContextPtr context(EVP_MD_CTX_new());
    if (!key || !context) return false;
    // The digest argument stays null because Ed25519 does its own hashing. For the same reason the
    // message goes in whole through the one-shot EVP_DigestVerify, not in pieces.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // The result can also be negative on an error, so it is compared with 1 and not used as a
    // truth value.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<Ed25519PrivateKey> Ed25519PrivateKey::FromPemFile(const std::string& path, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open the key file " + path;
        return std::nullopt;
    }
    KeyPtr key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
    if (!key) {
        error = path + " holds no private key in PEM form";
        return std::nullopt;
    }
    // PEM can hold other kinds of key, such as RSA, which load without complaint; the fixed
    // signature and public key sizes used below fit Ed25519 alone.
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        error = path + " holds a key that is not an Ed25519 key";
        return std::nullopt;
    }
    // Ownership passes from the smart pointer to the new object, whose destructor frees the key.
    return Ed25519PrivateKey(key.release());
}

Ed25519PrivateKey Ed25519PrivateKey::Generate() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key) throw std::runtime_error("cannot generate an Ed25519 key");
    return Ed25519PrivateKey(key);
}

// The source is left with null, which EVP_PKEY_free ignores, so destroying it later does nothing.
Ed25519PrivateKey::Ed25519PrivateKey(Ed25519PrivateKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

Ed25519PrivateKey& Ed25519PrivateKey::operator=(Ed25519PrivateKey&& other) noexcept {
    // Without this test a self-move would free the key and then keep the dangling pointer.
    if (this != &other) {
        EVP_PKEY_free(Key(key_));
        key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
}

Ed25519PrivateKey::~Ed25519PrivateKey() {
    EVP_PKEY_free(Key(key_));
}

std::vector<std::uint8_t> Ed25519PrivateKey::Sign(std::string_view message) const {
    ContextPtr context(EVP_MD_CTX_new());
    std::vector<std::uint8_t> signature(kEd25519SignatureBytes);
    // In: the room in the buffer; out: the bytes written, to which the vector is cut afterwards.
    std::size_t length = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, Key(key_)) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        throw std::runtime_error("signing failed");
    }
    signature.resize(length);
    return signature;
}

std::vector<std::uint8_t> Ed25519PrivateKey::PublicKey() const {
    std::vector<std::uint8_t> raw(kEd25519PublicKeyBytes);
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(Key(key_), raw.data(), &length) != 1) {
        throw std::runtime_error("cannot read the public half of the key");
    }
    raw.resize(length);
    return raw;
}

std::string Ed25519PrivateKey::ToPem() const {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase are given, so the PEM text holds the private key unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), Key(key_), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error("cannot write the key");
    }
    char* data = nullptr;
    // data points into memory that the BIO owns and has no NUL at its end, so the string is built
    // by length before the BIO is freed.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}
