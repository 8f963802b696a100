// Makes and checks signed update lists. Usage:
//   sign-update-list KEY.pem FILES-FOLDER VERSION < paths > update.txt
//     reads one relative path per line ("|" and what follows are dropped),
//     puts each file's SHA-256 and size from FILES-FOLDER after the "|",
//     binds the list to the product and to VERSION, the version it updates
//     to, and ends it with the Ed25519 signature made with the private key
//   sign-update-list --verify PUBLIC-KEY RUNNING-VERSION < update.txt
//     says whether a program of RUNNING-VERSION would take the list
//   sign-update-list --public-key KEY.pem
//     prints the key's public half as the LEXMORA_UPDATE_PUBLIC_KEY setting
//   sign-update-list --new-key KEY.pem
//     writes a fresh private key (owner-only) and prints its public half
// An empty path list gives an empty reply, which needs no signature.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "data/app/UpdateListSignature.h"
#include "data/app/Version.h"
#include "data/common/Base64.h"
#include "data/common/Ed25519.h"
#include "updater/FileDigest.h"
#include "updater/UpdateList.h"
#include "updater/UpdatePaths.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: sign-update-list KEY.pem FILES-FOLDER VERSION < paths > update.txt\n"
                 "       sign-update-list --verify PUBLIC-KEY RUNNING-VERSION < update.txt\n"
                 "       sign-update-list --public-key KEY.pem\n"
                 "       sign-update-list --new-key KEY.pem\n");
    return 2;
}

std::optional<Ed25519PrivateKey> LoadKey(const char* path) {
    std::string error;
    auto key = Ed25519PrivateKey::FromPemFile(path, error);
    if (!key) std::fprintf(stderr, "sign-update-list: %s\n", error.c_str());
    return key;
}

int PrintPublicKey(const char* keyPath) {
    const auto key = LoadKey(keyPath);
    if (!key) return 1;
    std::printf("%s\n", EncodeBase64(key->PublicKey()).c_str());
    return 0;
}

int NewKey(const char* keyPath) {
    const Ed25519PrivateKey key = Ed25519PrivateKey::Generate();
    const int fd = ::open(keyPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "sign-update-list: cannot create %s (it must not exist yet)\n", keyPath);
        return 1;
    }
    const std::string pem = key.ToPem();
    const bool written = ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
    if (::close(fd) != 0 || !written) {
        std::fprintf(stderr, "sign-update-list: cannot write %s\n", keyPath);
        return 1;
    }
    std::printf("%s\n", EncodeBase64(key.PublicKey()).c_str());
    return 0;
}

int SignList(const char* keyPath, const std::filesystem::path& folder, const std::string& versionText) {
    const std::string version = NormaliseVersion(versionText);
    if (version.empty()) {
        std::fprintf(stderr, "sign-update-list: %s is not a version (such as 1.3.0.0)\n", versionText.c_str());
        return 1;
    }
    const auto key = LoadKey(keyPath);
    if (!key) return 1;
    std::string body;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string path = updater::ParseUpdateListText(line + "|").front().relativePath;
        if (path.empty()) continue;
        const auto file = updater::PathBelow(folder, path);
        if (!file) {
            std::fprintf(stderr, "sign-update-list: %s is not a plain path inside the folder\n", path.c_str());
            return 1;
        }
        const auto digest = updater::DigestOfFile(*file);
        if (!digest) {
            std::fprintf(stderr, "sign-update-list: cannot read %s\n", file->c_str());
            return 1;
        }
        body += path + "|" + updater::FormatFileCheck(*digest) + "\n";
    }
    if (body.empty()) return 0;
    std::cout << SignUpdateList(body, version, *key);
    return std::cout.good() ? 0 : 1;
}

const char* VerdictText(ListVerdict verdict) {
    switch (verdict) {
    case ListVerdict::Empty: return "empty: nothing to update";
    case ListVerdict::Valid: return "valid";
    case ListVerdict::Unsigned: return "not signed";
    case ListVerdict::BadSignature: return "the signature does not match the key";
    case ListVerdict::BadKey: return "the public key is not an Ed25519 key";
    case ListVerdict::Unbound: return "no line names its product and version";
    case ListVerdict::OtherProduct: return "signed for another product";
    case ListVerdict::NotNewer: return "its version is not newer than the running one";
    }
    return "unknown";
}

int VerifyList(const char* publicKey, const char* runningVersion) {
    const std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const VerifiedList list = VerifyUpdateList(bytes, publicKey, runningVersion);
    std::printf("%s", VerdictText(list.verdict));
    if (!list.version.empty()) std::printf(" (updates to %s)", list.version.c_str());
    std::printf("\n");
    return list.verdict == ListVerdict::Valid || list.verdict == ListVerdict::Empty ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--public-key") return PrintPublicKey(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--new-key") return NewKey(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--verify") return VerifyList(argv[2], argv[3]);
    if (argc == 4 && argv[1][0] != '-') return SignList(argv[1], argv[2], argv[3]);
    return Usage();
}
