#pragma once
// The signed form of the update list "update.txt": the lines of the files,
// then a line that binds them to the product and to the version they update
// to, then the Ed25519 signature over every byte before the signature line:
//
//   Lexmora|sha256=<64 hex digits> size=<bytes>
//   updater|sha256=<64 hex digits> size=<bytes>
//   #update:product=kestrana version=1.3.0.0
//   #ed25519:<base64 of the signature>
//
// The file lines are the list's own ("path|text"); the last two lines are
// the signing tool's. A list is taken only when its signature matches the
// public key of the settings, it names this product, and its version is
// newer than the program it would update: an older list replayed, or one
// signed for another product, is refused. An empty reply needs no
// signature: it says that nothing needs updating. Both programs check the
// list before they act on it: the main program before it offers the
// update, the updater before it downloads a file of it. Safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

class Ed25519PrivateKey;

inline constexpr std::string_view kUpdateProduct = "kestrana";
inline constexpr std::string_view kBindingLinePrefix = "#update:";
inline constexpr std::string_view kSignatureLinePrefix = "#ed25519:";
// Far more than any list: a longer reply is no list.
inline constexpr std::size_t kMaxUpdateListBytes = 4u << 20;

enum class ListVerdict {
    Empty,         // no bytes at all: nothing to update
    Valid,         // signed by the key for this product and a newer version; body holds the lines
    Unsigned,      // bytes without a final signature line
    BadSignature,  // a signature line that does not match the key
    BadKey,        // the public key of the settings is not a key
    Unbound,       // signed, but without a line naming its product and version
    OtherProduct,  // signed for another product
    NotNewer,      // signed for a version that is not newer than the one it would update
};

// What the version of a list must be, against the program it would update.
enum class VersionRule {
    Newer,     // an update
    NotOlder,  // an installation cut off half-way: the program may be the new one already
};

struct VerifiedList {
    ListVerdict verdict = ListVerdict::Unsigned;
    std::string body;     // the file lines (Valid only)
    std::string version;  // the version the list updates to, normalised (Valid and NotNewer)
};

// publicKey: base64 of the raw 32-byte Ed25519 key; runningVersion: the
// version of the main program that the list would update.
VerifiedList VerifyUpdateList(std::string_view bytes, std::string_view publicKey, std::string_view runningVersion,
                              VersionRule rule = VersionRule::Newer);

// The binding line, "#update:product=<product> version=<version>\n".
std::string BindingLine(std::string_view version, std::string_view product = kUpdateProduct);
// The signature line for the bytes before it.
std::string SignatureLine(std::string_view signedBytes, const Ed25519PrivateKey& key);
// body + its binding line + the signature line: what the signing tool writes.
std::string SignUpdateList(std::string_view body, std::string_view version, const Ed25519PrivateKey& key,
                           std::string_view product = kUpdateProduct);
