// CLexmoraDlg: closing. The window goes, the review preview shows, the
// caches are written and (after an online login) uploaded, the session ends
// at the service, and after a switch of users the program is to start again.
// Every step runs on its own: a failure is reported and the next step still
// runs, so a full disk for one cache never keeps the others from the service.

#include <exception>
#include <filesystem>

#include "app/ClosingPlan.h"
#include "app/LexmoraDlg.h"
#include "app/ProgramRestart.h"
#include "app/ReviewPreview.h"
#include "data/common/ErrorReport.h"
#include "data/db/DBAccess.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/session/User.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

namespace {

constexpr const char* kCloseFunc = "void CLexmoraDlg::OnClose()";

}  // namespace

// Once: a close asked for while one runs (the preview's loop hears the
// pupil's clicks) does nothing. While a window runs modally over this one
// the close is refused, since it would end the window under that one's
// unsaved work; the modal window comes to the front instead.
void CLexmoraDlg::OnClose() {
    if (closing_) return;
    if (IsModalOpen()) {
        BringModalToFront();
        return;
    }
    closing_ = true;
    const app::ClosingPlan plan = app::PlanClosing(session_.info);
    Guarded(kCloseFunc, "HideAllParts", [&] { HideAllParts(); });
    Guarded(kCloseFunc, "ShowReviewPreview", [&] { ShowReviewPreview(); });
    if (plan.writeUnfamiliarWords) {
        Guarded(kCloseFunc, "SaveUnfamiliarWordsCache", [&] { SaveUnfamiliarWordsCache(plan.uploadUnfamiliarWords); });
    }
    if (plan.writeUserBook) Guarded(kCloseFunc, "SaveUserBookCache", [&] { SaveUserBookCache(plan.uploadUserBook); });
    Guarded(kCloseFunc, "SaveStudyLogCache", [&] { SaveStudyLogCache(plan.uploadStudyLog); });
    Guarded(kCloseFunc, "Logout", [&] {
        if (session_.session) session_.session->EndServiceSession(session_.info, session_.guestId);
    });
    if (m_bRestart) app::RequestRestart();
    EndDialog(platform::IDOK);
}

void CLexmoraDlg::ShowReviewPreview() {
    if (!session_.session) return;
    const std::string path = session_.session->UserFolder("User", session_.info.user) + wordbook::kDatabaseFile;
    // A user without a book has nothing to preview; closing makes no book.
    if (!std::filesystem::exists(path)) return;
    std::vector<WordRecord> rows;
    {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(path);
        rows = unfamiliarwordsdb::LoadRowsWithoutSound(db);
    }
    const std::optional<app::ReviewTip> tip = app::NextReviewTip(rows, platform::CurrentClock().Now());
    if (!tip) return;
    m_tipDlg.SetTip(tip->dayText, tip->count);
    m_tipDlg.DoModal();
}

void CLexmoraDlg::SaveUnfamiliarWordsCache(bool upload) {
    if (!session_.session) return;
    const std::string folder = session_.session->UserFolder("User", session_.info.user);
    const std::string cache = folder + wordbook::kCacheFile;
    const std::string db = folder + wordbook::kDatabaseFile;
    CUnfamiliarWords words;
    Guarded(kCloseFunc, "CUnfamiliarWords::WriteCacheFile", [&] { words.WriteCacheFile(cache, db, session_.info.id); });
    if (upload) {
        Guarded(kCloseFunc, "CUnfamiliarWords::UpdateCacheOfServer", [&] { words.UpdateCacheOfServer(cache, db); });
    }
}

void CLexmoraDlg::SaveUserBookCache(bool upload) {
    if (!session_.session) return;
    const std::string folder = session_.session->UserFolder("User", session_.info.user);
    const std::string cache = folder + "userbook_cache.xml";
    Guarded(kCloseFunc, "CUserBook::WriteUserBookCacheFile", [&] {
        session_.session->UserBook().WriteUserBookCacheFile(cache, folder + "userbook.db", session_.info.id);
    });
    if (upload) {
        Guarded(kCloseFunc, "CUser::UploadUserBookCache", [&] { session_.session->UploadUserBookCache(cache); });
    }
}

void CLexmoraDlg::KeepUserBookCache() {
    if (closing_ || !session_.session || !app::PlanClosing(session_.info).writeUserBook) return;
    SaveUserBookCache(false);
}

void CLexmoraDlg::SaveStudyLogCache(bool upload) {
    // Without the study-log page's cache the rows stay in log.db for later.
    if (!m_logDlg.writeCacheFile || !session_.session) return;
    const std::string folder = session_.session->UserFolder("User", session_.info.user);
    const std::string cache = folder + "studylog_cache.xml";
    Guarded(kCloseFunc, "CLogDlg::WriteCacheFile",
            [&] { m_logDlg.writeCacheFile(cache, folder + "log.db", session_.info.id, session_.guestId); });
    if (upload && m_logDlg.updateCacheOfServer) {
        Guarded(kCloseFunc, "CLogDlg::UpdateCacheOfServer", [&] { m_logDlg.updateCacheOfServer(cache); });
    }
}
