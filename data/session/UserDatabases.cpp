// UserDatabases: the user's databases, opened all or none, and the
// snapshot of the current textbook.

#include "data/session/UserDatabases.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "data/common/ErrorReport.h"
#include "data/common/FileNames.h"
#include "data/session/KeptFiles.h"
#include "data/session/UserFolders.h"

namespace {

// Opening belongs to the current textbook: its failures are reported as the
// current textbook's.
constexpr const char* kCurrentBookFunc = "BCUserBook* CUser::GetCurrentBook()";
constexpr const char* kCurrentBookText = "GetCurrentBook()";

}  // namespace

UserDatabases::UserDatabases(KeptFiles& kept, std::function<bool()> loginHasTheData)
    : m_kept(kept), m_loginHasTheData(std::move(loginHasTheData)), m_pUserBook(std::make_unique<CUserBook>()) {}

void UserDatabases::Open(const std::string& folderWord, const std::string& user) {
    std::lock_guard lock(m_dbMutex);
    if (m_bDbOpen) return;
    try {
        const std::string folder = userfolders::UserFolder(folderWord, user);
        if (folderWord == "User") {
            // Opening now would make empty databases beside the data the login moved away.
            if (m_loginHasTheData()) throw std::runtime_error("the login work has the user's data in \"temp\"");
            userfolders::BringBackUnfinishedLogin(folder, userfolders::UserFolder("temp", user));
        }
        std::filesystem::create_directories(folder);
        // Nobody else has the files open yet: the login's copy was just
        // moved, and "User" is opened first by the sign-in.
        if (folderWord == "temp" || folder != m_checkedUserFolder) {
            if (folderWord == "User") m_checkedUserFolder = folder;
            m_kept.SetAsideDamagedDatabases(folder);
        }
        OpenAll(folder);
        m_bDbOpen = 1;
    } catch (...) {
        // All or none: a half-open session would read one folder and write another.
        CloseAll();
        ReportCaught(kCurrentBookFunc, kCurrentBookText);
    }
}

void UserDatabases::OpenAll(const std::string& folder) {
    m_db.OpenUserBookDb(folder + "userbook.db");
    m_pUserBook->OpenDb(folder + "userbook.db");
    m_pUserBook->Catalogue().OpenDb(folder + "book.db");
}

void UserDatabases::CloseAll() noexcept {
    m_db.Close();
    try {
        m_pUserBook->CloseDb();
        m_pUserBook->Catalogue().CloseDb();
    } catch (...) {
        // closing a connection raises nothing; a failure leaves nothing to undo
    }
}

void UserDatabases::Close() {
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

std::unique_ptr<CUserBook> UserDatabases::CurrentBook(const std::string& user) {
    auto book = std::make_unique<CUserBook>();
    try {
        Open("User", user);
        if (!IsOpen()) return book;  // reported by the opening
        const bool found = WithDb([&](CDBAccess& db) { return book->LoadSnapshot(db); });
        // A file that cannot be read leaves the content empty.
        if (found && !book->Info().code.empty()) {
            const std::string path = userfolders::UserFolder("User", user) + "books/" + BookFileName(book->Info().code);
            const std::optional<damaged::FileIdentity> read = damaged::IdentityOf(path);
            if (m_bookContent.Read(*book, path) == CBook::kDamaged) m_kept.SetAsideDamagedBook(path, read);
        }
    } catch (...) {
        ReportCaught(kCurrentBookFunc, kCurrentBookText);
    }
    return book;
}
