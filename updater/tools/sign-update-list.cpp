// Makes a signed update list. Usage:
//   sign-update-list KEY.pem FILES-FOLDER < paths > update.txt
//     reads one relative path per line ("|" and what follows are dropped),
//     puts each file's SHA-256 and size from FILES-FOLDER after the "|", and
//     ends the list with the Ed25519 signature made with the private key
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

#include "updater/Base64.h"
#include "updater/Ed25519.h"
#include "updater/FileDigest.h"
#include "updater/UpdateList.h"
#include "updater/UpdatePaths.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: sign-update-list KEY.pem FILES-FOLDER < paths > update.txt\n"
                 "       sign-update-list --public-key KEY.pem\n"
                 "       sign-update-list --new-key KEY.pem\n");
    return 2;
}

std::optional<updater::Ed25519PrivateKey> LoadKey(const char* path) {
    std::string error;
    auto key = updater::Ed25519PrivateKey::FromPemFile(path, error);
    if (!key) std::fprintf(stderr, "sign-update-list: %s\n", error.c_str());
    return key;
}

int PrintPublicKey(const char* keyPath) {
    const auto key = LoadKey(keyPath);
    if (!key) return 1;
    std::printf("%s\n", updater::EncodeBase64(key->PublicKey()).c_str());
    return 0;
}

int NewKey(const char* keyPath) {
    const updater::Ed25519PrivateKey key = updater::Ed25519PrivateKey::Generate();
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
    std::printf("%s\n", updater::EncodeBase64(key.PublicKey()).c_str());
    return 0;
}

int SignList(const char* keyPath, const std::filesystem::path& folder) {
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
    std::cout << body << updater::SignatureLine(body, *key);
    return std::cout.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--public-key") return PrintPublicKey(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--new-key") return NewKey(argv[2]);
    if (argc == 3 && argv[1][0] != '-') return SignList(argv[1], argv[2]);
    return Usage();
}
