// CUnfamiliarWordsDlg: deleting a word from the book.

#include "data/common/ErrorReport.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/session/User.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "pages/UnfamiliarWordsDlg.h"
#include "pages/WordDeletion.h"

void CUnfamiliarWordsDlg::DeleteWord(std::string code) {
    Guarded("void CUnfamiliarWordsDlg::DeleteWord", "生词出错", [&] {
        CUser& session = *CUser::GetInstance();
        session.Unfamiliar().DelWord(code);
        RefreshDlg();
        const PrivateInfo user = session.Info();
        if (!pages::AsksServiceToDelete(user)) return;
        const std::optional<int> result = pages::DeletionResult(http_.Get(pages::DeletionUrl(user.id, code)).value);
        if (pages::IsDeletionConfirmed(result)) DeleteConfirmedRow(code);
    });
}

// On the page's own connection, opened when first needed: the book may
// have come into being after the page was set up (a first study session).
void CUnfamiliarWordsDlg::DeleteConfirmedRow(const std::string& code) {
    if (!m_db.IsOpen()) {
        wordbook::BookLocation().Open(m_db);
    }
    unfamiliarwordsdb::DeleteWord(m_db, code);
}
