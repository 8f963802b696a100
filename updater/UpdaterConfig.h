#pragma once
// What the updater is set up with: its folders (UpdatePaths.h), the update
// server's address and the public key that the update list must be signed
// with. There is no settings file: the address is the setting
// LEXMORA_UPDATE_URL, the key LEXMORA_UPDATE_PUBLIC_KEY (base64 of the raw
// 32-byte Ed25519 key), each with a built-in default (Settings.h).

#include <functional>
#include <string>

#include "updater/UpdatePaths.h"

namespace updater {

struct UpdaterConfig {
    UpdateFolders folders;
    std::string updateServerUrl;  // without a trailing "/"
    std::string publicKey;
    // Where the running processes are listed (tests give a folder of their own).
    std::filesystem::path processFolder = "/proc";
    // Tests: called on the list-wait thread right before the staged list is read.
    std::function<void()> beforeListRead;

    // The program's own: its folders, the setting of the update server, and
    // the key of the environment or the built-in one.
    static UpdaterConfig ForThisProgram();

    // The list for a main program version:
    // server + "/upgrade/update.py?product=kestrana&ver=" + version.
    std::string ListUrl(const std::string& version) const;
    // A listed file: server + "/kestrana/" + its path, each part percent-encoded.
    std::string FileUrl(const std::string& relativePath) const;
};

}  // namespace updater
