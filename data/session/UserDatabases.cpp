// CUser: the user's folders and databases, the current textbook, the
// catalogue and today's review list.

#include <filesystem>
#include <stdexcept>

#include "data/app/PathConfig.h"
#include "data/common/ErrorReport.h"
#include "data/common/FileNames.h"
#include "data/session/Session.h"
#include "data/userbook/UserBookUpload.h"

namespace {

// Opening belongs to the current textbook: its failures are reported as the
// current textbook's.
constexpr const char* kCurrentBookFunc = "BCUserBook* CUser::GetCurrentBook()";
constexpr const char* kCurrentBookText = "GetCurrentBook()";

bool IsFolderWord(const std::string& word) {
    return word == "User" || word == "temp";
}

}  // namespace

std::string CUser::ProgramFolder() {
    return CPathConfig::GetInstance().GetDataDir();
}

std::string CUser::UserFolder(const std::string& folderWord) const {
    return UserFolder(folderWord, m_info.user);
}

std::string CUser::UserFolder(const std::string& folderWord, const std::string& user) const {
    if (!IsFolderWord(folderWord)) throw std::invalid_argument("the folder word is neither \"User\" nor \"temp\"");
    if (!IsPlainFileName(user)) throw std::invalid_argument("the user name is no plain folder name");
    return ProgramFolder() + folderWord + "/" + user + "/";
}

std::string CUser::BookFile(const std::string& code) const {
    return UserFolder("User") + "books/" + BookFileName(code);
}

// ---- Databases ----

void CUser::OpenUserDbs(const std::string& folderWord) {
    OpenUserDbs(folderWord, m_info.user);
}

void CUser::OpenUserDbs(const std::string& folderWord, const std::string& user) {
    std::lock_guard lock(m_dbMutex);
    if (m_bDbOpen) return;
    try {
        const std::string folder = UserFolder(folderWord, user);
        if (folderWord == "User") {
            // Opening now would make empty databases beside the data the login moved away.
            if (IsLoginRunning()) throw std::runtime_error("the login work has the user's data in \"temp\"");
            BringBackUnfinishedLogin(folder, UserFolder("temp", user));
        }
        std::filesystem::create_directories(folder);
        // Nobody else has the files open yet: the login's copy was just
        // moved, and "User" is opened first by the sign-in.
        if (folderWord == "temp" || folder != m_checkedUserFolder) {
            if (folderWord == "User") m_checkedUserFolder = folder;
            SetAsideDamagedDatabases(folder);
        }
        OpenAll(folder);
        m_bDbOpen = 1;
    } catch (...) {
        // All or none: a half-open session would read one folder and write another.
        CloseAll();
        ReportCaught(kCurrentBookFunc, kCurrentBookText);
    }
}

void CUser::OpenAll(const std::string& folder) {
    m_db.OpenUserBookDb(folder + "userbook.db");
    m_pUserBook->OpenDb(folder + "userbook.db");
    m_pUserBook->Catalogue().OpenDb(folder + "book.db");
}

void CUser::CloseAll() noexcept {
    m_db.Close();
    try {
        m_pUserBook->CloseDb();
        m_pUserBook->Catalogue().CloseDb();
    } catch (...) {
        // closing a connection raises nothing; a failure leaves nothing to undo
    }
}

void CUser::CloseDb() {
    try {
        std::lock_guard lock(m_dbMutex);
        if (!m_bDbOpen) return;
        CloseAll();
        m_bDbOpen = 0;
    } catch (...) {
        ReportCaught("void CUser::CloseDb()", "CloseDb()");
    }
}

// ---- The current textbook ----

std::unique_ptr<CUserBook> CUser::GetCurrentBook() {
    auto book = std::make_unique<CUserBook>();
    try {
        OpenUserDbs("User");
        if (!IsDbOpen()) return book;  // reported by the opening
        const bool found = WithDb([&](CDBAccess& db) { return book->LoadSnapshot(db); });
        // A file that cannot be read leaves the content empty.
        if (found && !book->Info().code.empty()) {
            const std::string path = BookFile(book->Info().code);
            const std::optional<damaged::FileIdentity> read = damaged::IdentityOf(path);
            if (m_bookContent.Read(*book, path) == CBook::kDamaged) SetAsideDamagedBook(path, read);
        }
    } catch (...) {
        ReportCaught(kCurrentBookFunc, kCurrentBookText);
    }
    return book;
}

void CUser::SetCurrentBook(const std::string& code) {
    try {
        m_pUserBook->SetCurrentBook(code);
    } catch (...) {
        ReportCaught("void CUser::SetCurrentBook", "SetCurrentBook");
    }
}

void CUser::GetAllBook(std::map<std::string, std::string>& books) {
    try {
        WithBook([&](CBook& book) { book.GetAllBook(books); });
    } catch (...) {
        ReportCaught("void CUser::GetAllBook", "GetAllBook");
    }
}

int CUser::GenerateTodayWords() {
    try {
        m_pTodayWords.reset();
        m_pTodayWords = m_unfamiliar.getTodayWords();
    } catch (...) {
        ReportCaught("void CUser::GenerateTodayWords", "GenerateTodayWords");
    }
    return 0;
}

bool CUser::UploadUserBookCache(const std::string& cachePath) {
    return ::UploadUserBookCache(m_http, cachePath);
}
