/*
 * Fetches the update list, decides what the answer means and stores it, and moves a staged updater
 * into place. CheckForUpdate ties the first part together: it builds the address, has
 * ClassifyUpdateList sort the reply, and writes the file only for an Empty or Offered result. The
 * cut-off test and the updater's move work on files alone and need no request.
 */
#include "data/startup/UpdateCheck.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "data/app/UpdateListSignature.h"
#include "data/app/Version.h"
#include "data/common/ErrorReport.h"
#include "data/common/ReplacementFile.h"
#include "data/common/Settings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCheckFunc = "void CLogin_Dlg::CheckUpdate()";
constexpr mode_t kProgramMode = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;

bool HasLine(const std::string& body) {
    return body.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool LooksLikeMarkup(const std::string& body) {
    // The argument is a set of bytes, so white space and a UTF-8 byte order mark are skipped in
    // any order: after a mark and "\r\n", the "<" at index 5 is the one tested.
    const auto first = body.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != std::string::npos && body[first] == '<';
}

// Whole or not at all, also after a power failure.
bool ReplaceFile(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    try {
        ReplacementFile file(path.string());
        file.Write(bytes.data(), bytes.size());
        file.Commit();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

std::string UpdateListUrl(const std::string& version) {
    return BuildUrl(Settings::UpdateServerUrl(), "/upgrade/update.py",
                    {{"product", std::string(kUpdateProduct)}, {"ver", version}});
}

UpdateList ClassifyUpdateList(const HttpReply& reply, const std::string& publicKey, const std::string& runningVersion) {
    // The order matters: the body is looked at only after a good status, and markup or a blank
    // body is sorted out before the signature is checked.
    if (!reply.Answered()) return UpdateList::Unreachable;
    if (!reply.Ok()) return UpdateList::Refused;
    if (LooksLikeMarkup(reply.body)) return UpdateList::ErrorPage;
    if (!HasLine(reply.body)) return UpdateList::Empty;
    // The pupil is asked only for what the updater will take.
    const VerifiedList list = VerifyUpdateList(reply.body, publicKey, runningVersion);
    if (list.verdict != ListVerdict::Valid) return UpdateList::Untrusted;
    // Judges the verified body, not the raw reply: a validly signed list without entries offers
    // nothing.
    return HasLine(list.body) ? UpdateList::Offered : UpdateList::Empty;
}

UpdateList CheckForUpdate(const std::string& dataDir, const std::atomic<bool>* cancel) {
    const std::string version = GetAppVersion();
    const HttpReply reply = HttpGet(UpdateListUrl(version), cancel);
    // The version that went into the address must also be the one the list is checked against.
    const UpdateList list = ClassifyUpdateList(reply, Settings::UpdatePublicKey(), version);
    if (list != UpdateList::Empty && list != UpdateList::Offered) return list;
    // Stores the reply as received, not the body taken out by verification.
    if (!ReplaceFile(fs::path(dataDir) / "update" / "update.txt", reply.body)) {
        ReportError(kCheckFunc, "update/update.txt cannot be written");
        // Reporting Empty keeps the user from being offered a list that was not stored.
        return UpdateList::Empty;
    }
    return list;
}

bool InstallationWasCutOff(const std::string& dataDir) {
    std::error_code error;
    return fs::is_regular_file(fs::path(dataDir) / "update" / kInstallJournalName, error);
}

bool InstallStagedUpdater(const std::string& stagedPath, const std::string& targetPath) {
    std::error_code error;
    // A path that is no regular file counts as nothing staged, which is the normal case and a
    // success.
    if (!fs::is_regular_file(stagedPath, error)) return true;
    // The updater staged it after checking it; it only needs to be runnable.
    ::chmod(stagedPath.c_str(), kProgramMode);
    try {
        // The mode is set before this move, so a rename brings the file to its new name with its
        // permissions already on it.
        MoveFileInPlace(stagedPath, targetPath);
        return true;
    } catch (const std::system_error& failure) {
        ReportError(kCheckFunc, "the staged updater cannot be put in place: " + std::string(failure.what()));
        return false;
    }
}
