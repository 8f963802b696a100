// CBookDlg: the current unit's two word lists, the unit's words and its
// second-study words, with their pronunciations; a second-study word can
// be deleted from the unfamiliar-word book. List entries are named by their
// 0-based position in the list the page was last given.

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "pages/BookDlg.h"
#include "pages/LearningPath.h"
#include "pages/PageCall.h"
#include "pages/Pronunciation.h"
#include "pages/WindowMessages.h"
#include "platform/UiLoop.h"

namespace {

const tagWord* ContentWord(const CUserBook& book, const std::string& code) {
    const auto& words = book.Book().m_words;
    const auto found = words.find(code);
    return found == words.end() ? nullptr : found->second.get();
}

}  // namespace

void CBookDlg::OnFirstWordsList() {
    m_listOpen = true;  // the page opens the list on the click
    Guarded("HRESULT CBookDlg::OnFirstWordsList", "单词初记列表按钮出错", [&] {
        m_listBook = CUser::GetInstance()->GetCurrentBook();
        m_listBook->SetCurrentUnitCode(m_unitCode);
        m_listUnit = m_listBook->FindUnit(m_unitCode);
        const int count = m_listUnit ? pages::WordCount(*m_listUnit) : 0;
        pages::PageCalls calls{{"clearList", {}}, {"setWordCount", {std::to_string(count)}}};
        for (int i = 0; i < count; ++i) {
            // A word the textbook file lacks has nothing to show; the others
            // keep their positions, which the speaker buttons name.
            const tagWord* word = ContentWord(*m_listBook, m_listUnit->words[static_cast<std::size_t>(i)].code);
            if (!word) continue;
            calls.push_back({"showWrodsList",
                             {word->spell, pages::ListPhonetic(word->phonetic),
                              pages::MeaningWithoutBreaks(word->chinese), std::to_string(i), std::to_string(i * 101)}});
        }
        pages::PlayCalls(*this, calls);
    });
}

void CBookDlg::OnSecondWordsList() {
    m_listOpen = true;
    Guarded("HRESULT CBookDlg::OnSecondWordsList", "单词熟记列表按钮出错", [&] { ShowSecondWordsList(); });
}

void CBookDlg::ShowSecondWordsList() {
    CallScript("clearSecList");
    m_secondWords = CUser::GetInstance()->Unfamiliar().GetUnitSecondWords(m_unitCode);
    pages::PageCalls calls{{"setUnWordCount", {std::to_string(m_secondWords.size())}}};
    for (std::size_t i = 0; i < m_secondWords.size(); ++i) {
        const WordRecord& entry = *m_secondWords[i];
        calls.push_back(
            {"showSecWrodsList",
             {entry.Spell, entry.phonetic, pages::MeaningWithoutBreaks(entry.Chinese), std::to_string(i), entry.Code}});
    }
    pages::PlayCalls(*this, calls);
}

void CBookDlg::OnCloseList() {
    m_listOpen = false;
    platform::PostMessage(Handle(), WM_UPDATE_UNIT_INFO);
}

void CBookDlg::ClickSpeaker(short index) {
    Guarded("void CBookDlg::ClickSpeaker", "出错", [&] {
        if (!m_listUnit || !m_listBook || index < 0 || index >= pages::WordCount(*m_listUnit)) return;
        const tagWord* word = ContentWord(*m_listBook, m_listUnit->words[static_cast<std::size_t>(index)].code);
        if (word) pages::PlayPronunciation(m_player, word->sound, word->soundlen);
    });
}

void CBookDlg::ClickUnSpeaker(short index) {
    Guarded("void CBookDlg::ClickUnSpeaker", "出错", [&] {
        if (index < 0 || static_cast<std::size_t>(index) >= m_secondWords.size()) return;
        const WordRecord& entry = *m_secondWords[static_cast<std::size_t>(index)];
        pages::PlayPronunciation(m_player, entry.Sound, entry.Size);
    });
}

void CBookDlg::ClickDelete(std::string wordCode) {
    Guarded("void CBookDlg::ClickDelete", "生词出错", [&] {
        CUser::GetInstance()->Unfamiliar().DelWord(wordCode);
        ShowSecondWordsList();
        SendToMain(WM_WORD_RESULT, wordCode, 3);
    });
}
