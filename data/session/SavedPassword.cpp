#include "data/session/SavedPassword.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/session/AccountKeyFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kProtectFunc = "std::string SavedPassword::Protect";
// These sizes are part of the stored form: with another salt or hash size ParseStored refuses the
// rows already saved, and with another nonce or tag size Unseal cuts them in the wrong places.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

// Wipes what it holds when it goes: clear passwords and keys do not stay in freed memory.
struct SecretBytes {
    Bytes bytes;
    // Give the size here and do not grow bytes later: a vector that moves to a larger block frees
    // the old one unwiped.
    explicit SecretBytes(std::size_t size = 0) : bytes(size) {}
    ~SecretBytes() {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
};

std::string Base64(const Bytes& bytes) {
    if (bytes.empty()) return {};
    // One more for the null byte that EVP_EncodeBlock writes at the end: 16 bytes need 24
    // characters, so 25 are reserved and the resize cuts back to 24.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::optional<Bytes> FromBase64(const std::string& text) {
    if (text.empty()) return Bytes{};
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes bytes(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: the 24 characters of a salt decode to 18, and
    // the two equals signs take off the 2 that are not data.
    std::size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    bytes.resize(static_cast<std::size_t>(n) - padding);
    return bytes;
}

bool SameBytes(const void* a, const void* b, std::size_t size) {
    return CRYPTO_memcmp(a, b, size) == 0;
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

struct StoredForm {
    int iterations = 0;
    Bytes salt;
    Bytes hash;
    Bytes sealed;
};

// Empty pieces are kept, also after a last separator; a form without a sealed password ends in a
// dollar sign and still has to give four pieces.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return pieces;
        from = at + 1;
    }
}

std::optional<StoredForm> ParseStored(const std::string& stored) {
    if (!SavedPassword::IsProtected(stored)) return std::nullopt;
    const std::vector<std::string> pieces = Split(stored.substr(std::strlen(SavedPassword::kPrefix)), '$');
    if (pieces.size() != 4) return std::nullopt;
    StoredForm form;
    const auto [end, error] = std::from_chars(pieces[0].data(), pieces[0].data() + pieces[0].size(), form.iterations);
    if (error != std::errc() || end != pieces[0].data() + pieces[0].size()) return std::nullopt;
    if (form.iterations < SavedPassword::kMinIterations || form.iterations > SavedPassword::kMaxIterations) {
        return std::nullopt;
    }
    auto salt = FromBase64(pieces[1]);
    auto hash = FromBase64(pieces[2]);
    auto sealed = FromBase64(pieces[3]);
    if (!salt || !hash || !sealed || salt->size() != kSaltBytes || hash->size() != kHashBytes) return std::nullopt;
    form.salt = std::move(*salt);
    form.hash = std::move(*hash);
    form.sealed = std::move(*sealed);
    return form;
}

std::optional<Bytes> Hash(const std::string& password, const Bytes& salt, int iterations) {
    Bytes hash(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(hash.size()),
                          hash.data()) != 1) {
        return std::nullopt;
    }
    return hash;
}

// The sealed password is bound to its account: a value copied into another row does not open.
std::string AssociatedData(const std::string& user) {
    return "lexmora-account:" + user;
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

std::optional<Bytes> Seal(const AccountKey& key, const std::string& user, const std::string& password) {
    // Laid out as nonce, ciphertext, tag; GCM adds no padding, so 8 characters make 12 + 8 + 16 =
    // 36 bytes.
    Bytes sealed(kNonceBytes + password.size() + kTagBytes);
    // GCM must not use a nonce twice with one key, hence a new random one for each call.
    if (RAND_bytes(sealed.data(), static_cast<int>(kNonceBytes)) != 1) return std::nullopt;
    Cipher cipher(EVP_CIPHER_CTX_new());
    const std::string aad = AssociatedData(user);
    int length = 0;
    // The order is fixed by GCM: associated data with a null output before the text, the tag after
    // the final step. The second update overwrites length, which so holds the text's length where
    // the final step uses it as an offset.
    if (!cipher || EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) != 1 ||
        EVP_EncryptUpdate(cipher.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(cipher.get(), sealed.data() + kNonceBytes, &length,
                          reinterpret_cast<const unsigned char*>(password.data()),
                          static_cast<int>(password.size())) != 1 ||
        EVP_EncryptFinal_ex(cipher.get(), sealed.data() + kNonceBytes + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                            sealed.data() + kNonceBytes + password.size()) != 1) {
        return std::nullopt;
    }
    return sealed;
}

std::optional<std::string> Unseal(const AccountKey& key, const std::string& user, const Bytes& sealed) {
    if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
    const std::size_t textSize = sealed.size() - kNonceBytes - kTagBytes;
    // The extra byte keeps the buffer from being empty for an empty password, as a null output
    // would make the update take its input for associated data.
    SecretBytes clear(textSize + 1);
    Bytes tag(sealed.end() - kTagBytes, sealed.end());
    Cipher cipher(EVP_CIPHER_CTX_new());
    const std::string aad = AssociatedData(user);
    int length = 0;
    int finalLength = 0;
    // The tag is set before the final step, which compares it; until that succeeds the decrypted
    // bytes are unproven and are not returned.
    if (!cipher || EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) != 1 ||
        EVP_DecryptUpdate(cipher.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_DecryptUpdate(cipher.get(), clear.bytes.data(), &length, sealed.data() + kNonceBytes,
                          static_cast<int>(textSize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(cipher.get(), clear.bytes.data() + length, &finalLength) != 1) {
        return std::nullopt;  // another key, or a value that was changed
    }
    return std::string(reinterpret_cast<const char*>(clear.bytes.data()), textSize);
}

}  // namespace

SavedPassword::SavedPassword(std::string keyFile, int iterations)
    : keyFile_(std::move(keyFile)), iterations_(iterations) {}

bool SavedPassword::IsProtected(const std::string& stored) {
    return stored.rfind(kPrefix, 0) == 0;
}

std::optional<std::string> SavedPassword::Protect(const std::string& user, const std::string& password,
                                                  bool remember) const {
    Bytes salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        ReportError(kProtectFunc, "no random salt");
        return std::nullopt;
    }
    const std::optional<Bytes> hash = Hash(password, salt, iterations_);
    if (!hash) {
        ReportError(kProtectFunc, "the password cannot be hashed");
        return std::nullopt;
    }
    Bytes sealed;
    if (remember) {
        std::optional<AccountKey> key = LoadOrMakeAccountKey(keyFile_);
        std::optional<Bytes> sealedPassword = key ? Seal(*key, user, password) : std::nullopt;
        if (key) OPENSSL_cleanse(key->data(), key->size());
        if (sealedPassword) {
            sealed = std::move(*sealedPassword);
        } else {
            ReportError(kProtectFunc, "the password cannot be sealed; it is not remembered");
        }
    }
    return std::string(kPrefix) + std::to_string(iterations_) + "$" + Base64(salt) + "$" + Base64(*hash) + "$" +
           Base64(sealed);
}

bool SavedPassword::Matches(const std::string&, const std::string& stored, const std::string& typed) const {
    if (!IsProtected(stored)) return SameText(stored, typed);
    const std::optional<StoredForm> form = ParseStored(stored);
    if (!form) return false;
    const std::optional<Bytes> hash = Hash(typed, form->salt, form->iterations);
    return hash && SameBytes(hash->data(), form->hash.data(), kHashBytes);
}

std::optional<std::string> SavedPassword::Remembered(const std::string& user, const std::string& stored) const {
    if (!IsProtected(stored)) return stored;
    const std::optional<StoredForm> form = ParseStored(stored);
    if (!form || form->sealed.empty()) return std::nullopt;
    std::optional<AccountKey> key = ReadAccountKey(keyFile_);
    if (!key) return std::nullopt;
    std::optional<std::string> password = Unseal(*key, user, form->sealed);
    OPENSSL_cleanse(key->data(), key->size());
    return password;
}
