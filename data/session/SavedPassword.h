#pragma once
// How a saved account keeps its password (the PWD column of AccountInfo.db).
// Never as typed: every online login stores a salted PBKDF2-SHA256 hash, so
// that an offline login can check a typed password; only when the user
// ticked "remember" is the password itself kept too, sealed with AES-256-GCM
// under the account key (AccountKeyFile.h) and bound to the account's user
// name. The stored text is
//   "$lexmora-pw$1$" iterations "$" salt "$" hash "$" sealed
// (base64; sealed = nonce, cipher text and tag, or empty when not
// remembered). A value without that prefix is a row written in clear
// elsewhere: it is taken as the clear password until the account's next
// online login replaces it. Const members may be used from any thread.

#include <optional>
#include <string>

class SavedPassword {
public:
    static constexpr const char* kPrefix = "$lexmora-pw$1$";
    // A login takes a few tenths of a second for it on a school computer.
    static constexpr int kIterations = 200000;
    // Stored counts outside this range are refused, so a crafted row cannot stall a login.
    static constexpr int kMinIterations = 1000;
    static constexpr int kMaxIterations = 5000000;

    // The key file of the remembered passwords; iterations for new hashes (tests use fewer).
    explicit SavedPassword(std::string keyFile, int iterations = kIterations);

    // The stored form after an online login. When remember is set but no
    // key can be had, the password is not kept (reported) and only the hash
    // is stored. nullopt when not even the hash can be made (reported).
    std::optional<std::string> Protect(const std::string& user, const std::string& password, bool remember) const;

    // Whether the typed password is the one that was saved. Compared in time
    // that does not depend on where the texts differ.
    bool Matches(const std::string& user, const std::string& stored, const std::string& typed) const;

    // The saved password itself, when it was remembered (a clear row always
    // is); nullopt when it was not, or it cannot be unsealed (another key,
    // a damaged value).
    std::optional<std::string> Remembered(const std::string& user, const std::string& stored) const;

    static bool IsProtected(const std::string& stored);

private:
    std::string keyFile_;
    int iterations_;
};
