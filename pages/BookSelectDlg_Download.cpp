// CBookSelectDlg: the pupil's choice, the download with its progress
// window, the registration and the selection.

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/FileNames.h"
#include "data/session/User.h"
#include "pages/BookChoiceRequests.h"
#include "pages/BookSelectDlg.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

// The code comes from a page: it names a file, goes into a query and into
// XML only once it is a plain name.
void CBookSelectDlg::StudyBook(const std::string& code) {
    if (!IsPlainFileName(code)) {
        platform::ShowMessageBox(kBadCode);
        return;
    }
    // One download at a time: the progress window is modal over this page.
    if (m_pProgress) return;
    if (IsOnComputer(code)) {
        SelectBook(code, 0);
        return;
    }
    CUser& session = *CUser::GetInstance();
    const PrivateInfo info = session.Info();
    m_pending.push_back(code);
    session.DownLoadBook(CUser::ProgramFolder(), info.user, info.id, code);
    CProgressDlg progress(Handle());
    m_pProgress = &progress;
    m_bFailed = false;
    const std::int64_t result = progress.DoModal();
    m_pProgress = nullptr;
    if (result != platform::IDOK || m_bClosing) {
        session.RemoveDownload(code);
        m_pending.clear();
        // A download that brought no textbook says so; one the pupil stopped does not.
        if (std::exchange(m_bFailed, false) && !m_bClosing) platform::ShowMessageBox(kDownloadFailed);
        return;
    }
    // A download that ended without a whole textbook says so; the choice stays open.
    if (session.UserBook().LoadBook(code) == 0 || !session.IsDownloadFinished()) {
        platform::ShowMessageBox(kDownloadFailed);
        return;
    }
    PostUserBook(code);
    SelectBook(code, 1);
}

bool CBookSelectDlg::IsOnComputer(const std::string& code) {
    std::map<std::string, std::string> catalogue;
    CUser& session = *CUser::GetInstance();
    session.GetAllBook(catalogue);
    if (catalogue.find(code) == catalogue.end()) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(session.UserFolder("User") + "books/" + BookFileName(code), error)) {
        return false;
    }
    // Its state goes with it: a download stopped after it had stored the
    // file has had its state deleted, and the textbook comes down again
    // rather than open without units.
    std::vector<tagUserBookInfo> states;
    session.UserBook().GetAllBookInfo(states);
    return std::any_of(states.begin(), states.end(), [&](const tagUserBookInfo& state) { return state.code == code; });
}

void CBookSelectDlg::SelectBook(const std::string& code, int closeValue) {
    if (!CancelDownloads()) return;
    platform::SendMessage(m_hOwnerWnd, WM_BOOKDOWNLOADED, code, 0);
    platform::SendMessage(m_hFrameWnd, platform::WM_CLOSE, closeValue, 0);
}

void CBookSelectDlg::PostUserBook(const std::string& code) {
    Guarded("void CBookSelectDlg::PostUserBook", "PostUserBook", [&] {
        CUser& session = *CUser::GetInstance();
        std::vector<tagUserBookInfo> books;
        session.UserBook().GetAllBookInfo(books);
        for (const tagUserBookInfo& book : books) {
            if (book.code != code) continue;
            PostInBackground(pages::kRegisterBookPath, pages::RegisterBookBody(session.Info().id, book));
            return;
        }
    });
}
