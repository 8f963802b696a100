#include "data/startup/UpdateCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "data/app/Version.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCheckFunc = "void CLogin_Dlg::CheckUpdate()";
constexpr mode_t kProgramMode = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;

bool HasLine(const std::string& body) {
    return body.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool LooksLikeMarkup(const std::string& body) {
    const auto first = body.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != std::string::npos && body[first] == '<';
}

// Whole or not at all: written beside the file and renamed over it.
bool ReplaceFile(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    const fs::path temporary = path.string() + ".part-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, path, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

bool CopyBeside(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) return false;
    const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced;
}

}  // namespace

std::string UpdateListUrl(const std::string& version) {
    return BuildUrl(Settings::UpdateServerUrl(), "/upgrade/update.py", {{"product", "kestrana"}, {"ver", version}});
}

UpdateList ClassifyUpdateList(const HttpReply& reply) {
    if (!reply.answered) return UpdateList::Unreachable;
    if (!reply.IsSuccess()) return UpdateList::Refused;
    if (LooksLikeMarkup(reply.body)) return UpdateList::ErrorPage;
    return HasLine(reply.body) ? UpdateList::Offered : UpdateList::Empty;
}

UpdateList CheckForUpdate(const std::string& dataDir) {
    const HttpReply reply = HttpGet(UpdateListUrl(GetAppVersion()));
    const UpdateList list = ClassifyUpdateList(reply);
    if (list != UpdateList::Empty && list != UpdateList::Offered) return list;
    if (!ReplaceFile(fs::path(dataDir) / "update" / "update.txt", reply.body)) {
        ReportError(kCheckFunc, "update/update.txt cannot be written");
        return UpdateList::Empty;
    }
    return list;
}

bool InstallStagedUpdater(const std::string& stagedPath, const std::string& targetPath) {
    std::error_code error;
    if (!fs::is_regular_file(stagedPath, error)) return true;
    // The updater staged it after checking it; it only needs to be runnable.
    ::chmod(stagedPath.c_str(), kProgramMode);
    if (::rename(stagedPath.c_str(), targetPath.c_str()) == 0) return true;
    if (errno != EXDEV) {
        ReportError(kCheckFunc, "the staged updater cannot be put in place: " + std::string(std::strerror(errno)));
        return false;
    }
    const fs::path beside = targetPath + ".new-" + std::to_string(::getpid());
    if (!CopyBeside(stagedPath, beside) || ::chmod(beside.c_str(), kProgramMode) != 0 ||
        ::rename(beside.c_str(), targetPath.c_str()) != 0) {
        ReportError(kCheckFunc, "the staged updater cannot be copied into place");
        fs::remove(beside, error);
        return false;
    }
    fs::remove(stagedPath, error);
    return true;
}
