/*
 * Signs update lists and checks them, working on the exact bytes of the text. Signing appends a
 * binding line and then a signature over all that precedes it; checking peels the two lines off
 * from the end in reverse order. The signature is verified before the binding is parsed, so
 * product and version are judged from signed bytes alone. Whatever one side changes in the layout
 * or line ends, the other has to follow, or good lists fail.
 */
#include "data/app/UpdateListSignature.h"

#include "data/app/Version.h"
#include "data/common/Base64.h"
#include "data/common/Ed25519.h"

namespace {

std::string_view WithoutLineEnds(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Where the last line of the bytes starts (line ends after it ignored).
std::size_t LastLineStart(std::string_view bytes) {
    // For "ab\ncd\n" the text searched is "ab\ncd", its newline is at 2 and the result is 3.
    // Without the trimming, the final newline would make the last line look empty.
    const std::string_view text = WithoutLineEnds(bytes);
    const std::size_t newline = text.rfind('\n');
    return newline == std::string_view::npos ? 0 : newline + 1;
}

struct Binding {
    std::string product;
    std::string version;
};

// "#update:product=<product> version=<version>" exactly; false otherwise.
bool ParseBinding(std::string_view line, Binding& binding) {
    constexpr std::string_view kProduct = "product=";
    constexpr std::string_view kVersion = " version=";
    line = WithoutLineEnds(line);
    if (!line.starts_with(kBindingLinePrefix)) return false;
    line.remove_prefix(kBindingLinePrefix.size());
    if (!line.starts_with(kProduct)) return false;
    line.remove_prefix(kProduct.size());
    const std::size_t version = line.find(kVersion);
    // Zero means an empty product name. The first " version=" ends the product, so a product name
    // cannot contain that text.
    if (version == std::string_view::npos || version == 0) return false;
    binding.product = std::string(line.substr(0, version));
    binding.version = NormaliseVersion(std::string(line.substr(version + kVersion.size())));
    // A version that normalises to nothing makes the whole binding unusable, and the list is
    // reported as Unbound.
    return !binding.version.empty();
}

bool VersionAllowed(const std::string& listVersion, std::string_view running, VersionRule rule) {
    const std::string runningVersion = NormaliseVersion(std::string(running));
    // Without a usable running version there is nothing to compare with, so the list is refused
    // under either rule.
    if (runningVersion.empty()) return false;
    const int order = CompareVersions(listVersion, runningVersion);
    return rule == VersionRule::Newer ? order > 0 : order >= 0;
}

}  // namespace

VerifiedList VerifyUpdateList(std::string_view bytes, std::string_view publicKey, std::string_view runningVersion,
                              VersionRule rule) {
    if (bytes.empty()) return {ListVerdict::Empty, {}, {}};
    const auto key = DecodeBase64(publicKey);
    if (!key || key->size() != kEd25519PublicKeyBytes) return {ListVerdict::BadKey, {}, {}};
    const std::size_t signatureStart = LastLineStart(bytes);
    // The signature has to be the last line: text added after it becomes the last line itself, and
    // the list counts as Unsigned.
    if (!bytes.substr(signatureStart).starts_with(kSignatureLinePrefix)) return {ListVerdict::Unsigned, {}, {}};
    const auto signature = DecodeBase64(WithoutLineEnds(bytes.substr(signatureStart + kSignatureLinePrefix.size())));
    // Includes the line end before the signature line, just as SignUpdateList signed it.
    const std::string_view signedBytes = bytes.substr(0, signatureStart);
    if (!signature || !VerifyEd25519(*key, signedBytes, *signature)) return {ListVerdict::BadSignature, {}, {}};

    const std::size_t bindingStart = signedBytes.empty() ? 0 : LastLineStart(signedBytes);
    Binding binding;
    if (!ParseBinding(signedBytes.substr(bindingStart), binding)) return {ListVerdict::Unbound, {}, {}};
    if (binding.product != kUpdateProduct) return {ListVerdict::OtherProduct, {}, {}};
    // The version goes along with the refusal, so the caller can tell which one was offered.
    if (!VersionAllowed(binding.version, runningVersion, rule)) return {ListVerdict::NotNewer, {}, binding.version};
    // The body keeps its final line end and may be empty when the list holds nothing but the
    // binding.
    return {ListVerdict::Valid, std::string(signedBytes.substr(0, bindingStart)), binding.version};
}

std::string BindingLine(std::string_view version, std::string_view product) {
    return std::string(kBindingLinePrefix) + "product=" + std::string(product) + " version=" + std::string(version) +
           "\n";
}

std::string SignatureLine(std::string_view signedBytes, const Ed25519PrivateKey& key) {
    return std::string(kSignatureLinePrefix) + EncodeBase64(key.Sign(signedBytes)) + "\n";
}

std::string SignUpdateList(std::string_view body, std::string_view version, const Ed25519PrivateKey& key,
                           std::string_view product) {
    std::string signedBytes(body);
    // An empty body gets no newline, so the list then starts with the binding line. A body "a"
    // comes back from checking as "a\n".
    if (!signedBytes.empty() && signedBytes.back() != '\n') signedBytes += '\n';  // the binding is a line of its own
    signedBytes += BindingLine(version, product);
    // The signature covers signedBytes as they are here, binding included; nothing may be added
    // between signing and joining.
    return signedBytes + SignatureLine(signedBytes, key);
}
