// CBookDlg: filling "BookPage.htm" with the current textbook, the unit
// counters and learning-path step, the unit tabs and the plan tips.

#include <algorithm>

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "pages/BookDlg.h"
#include "pages/LearningPath.h"
#include "pages/PageCall.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

// Units come from two places: the pupil's study state and the textbook file. This finds the file's
// side of a unit, or null when the file lacks it. The pointer is borrowed from the book and must
// not outlive it.
const tagBookUnit* FileUnit(const CUserBook& book, const std::string& unitCode) {
    const auto& units = book.Book().m_units;
    const auto found = units.find(unitCode);
    return found == units.end() ? nullptr : found->second.get();
}

// The words of the textbook, unit after unit in code order, up to the first
// unit that the textbook file lacks.
int TextbookWordCount(const CUserBook& book) {
    int total = 0;
    for (const auto& [code, unit] : book.Units()) {
        const tagBookUnit* fileUnit = FileUnit(book, code);
        // With units of 30 and 25 words, then one the file lacks, then one of 40, the total is 55,
        // not 95.
        if (!fileUnit) break;
        total += fileUnit->wordcount;
    }
    return total;
}

}  // namespace

void CBookDlg::OnDocumentComplete(const std::string&) {
    // A completion may arrive before the document is ready; script calls wait for a later one.
    if (!GetPage() || !GetPage()->IsDocumentReady()) return;
    if (m_newUser) CallScript("DispCount", CUser::GetInstance()->DownCount());
    // A completion in state 2 skips the fill but still asks for the redraw. A fill that ended
    // early leaves the state at 1, so the next completion tries again.
    if (!m_bookCode.empty() && m_fillState == 1) {
        if (!FillPage()) return;
    }
    PostToMain(WM_REDRAWPLAN);
}

bool CBookDlg::FillPage() {
    CallScript("hideGuestTip");
    const std::unique_ptr<CUserBook> book = CUser::GetInstance()->GetCurrentBook();
    // Checked before begin() is dereferenced below, which an empty map would not allow.
    if (book->Units().empty()) {
        platform::ShowMessageBox("教材单元数据有异常");
        return false;
    }
    const auto& [firstCode, firstUnit] = *book->Units().begin();
    const tagBookUnit* firstFileUnit = FileUnit(*book, firstCode);
    CallScript("setBookName", book->Book().m_header.name);
    CallScript("setUnitName", "1", firstFileUnit ? firstFileUnit->name : std::string());
    // Set before the plan days are read and the main window is told, as both go by m_unitCode.
    m_unitCode = firstCode;
    if (!firstFileUnit) return false;

    // Comes before the branches below because it sets m_unitMark, which they test, and
    // m_secondWords, which ShowUnitStep counts later.
    ShowUnitCounters(*firstUnit);
    if (IsGuest()) {
        CallScript("showRegister");
    } else if (m_unitMark < kUnitPassMark) {
        const int days = UnitPlanDays();
        ShowPlanState(days);
        ShowPlanTip(days);
    } else {
        CallScript("HideBottomTip");
    }

    // The tab calls are gathered first and played together. The third unit passes 3, 300 and 306
    // along with its code, name and mark. A unit the file lacks still gets a tab, with an empty
    // name, so the numbering stays unbroken.
    pages::PageCalls tabs;
    int index = 1;
    for (const auto& [code, unit] : book->Units()) {
        const tagBookUnit* fileUnit = FileUnit(*book, code);
        tabs.push_back(
            {"setUnitList",
             {std::to_string(index), code, std::to_string(index * 100), fileUnit ? fileUnit->name : std::string(),
              std::to_string(index * 102), std::to_string(unit->nScore)}});
        ++index;
    }
    pages::PlayCalls(*this, tabs);
    CallScript("bindSlider");
    CallScript("setFirstUnit");
    m_fillState = 2;

    CallScript("SetWordsNum", TextbookWordCount(*book));
    CallScript("SetUnitNum", book->Book().m_header.unitcount);
    ShowUnitStep(*firstUnit);
    SendToMain(WM_SHOWUNITPLAN, m_unitCode);
    return true;
}

void CBookDlg::ShowUnitCounters(const CUserUnit& unit) {
    CallScript("showUnitInfo", pages::WordCount(unit));
    CallScript("showUnitChujiInfo", pages::StudiedCount(unit));
    // Holds all second-study words of the unit, including those already studied again. The list is
    // kept because ShowUnitStep and the second study work from it.
    m_secondWords = CUser::GetInstance()->Unfamiliar().GetUnitSecondWords(unit.code);
    CallScript("showShuJiInfo", static_cast<int>(m_secondWords.size()));
    m_unitMark = unit.nScore;
    CallScript("showTestResult", m_unitMark);
}

// Turns the counters into a step and calls the script for that step. If 3 of 8 second-study words
// have been studied again, the page shows 8 but openSecond is 5.
void CBookDlg::ShowUnitStep(const CUserUnit& unit) {
    pages::UnitCounters counters;
    counters.words = pages::WordCount(unit);
    counters.studied = pages::StudiedCount(unit);
    // The unit's words for the second study were just read by
    // ShowUnitCounters; those still open are the ones not yet studied again.
    counters.openSecond = static_cast<int>(std::count_if(m_secondWords.begin(), m_secondWords.end(),
                                                         [](const WordRecordPtr& word) { return word->nSign == 0; }));
    counters.mark = unit.nScore;
    CallScript(pages::UnitStepScript(pages::UnitStepOf(counters)));
}

void CBookDlg::UpdateUnitInfo() {
    Guarded("HRESULT CBookDlg::UpdateUnitInfo", "更新单元信息出错", [&] {
        const std::unique_ptr<CUserBook> book = CUser::GetInstance()->GetCurrentBook();
        const std::shared_ptr<CUserUnit> unit = book->FindUnit(m_unitCode);
        // No unit is chosen yet, or the textbook no longer has it: the page keeps what it shows.
        if (!unit) return;
        ShowUnitCounters(*unit);
        if (m_unitMark >= kUnitPassMark) CallScript("HidePlanTip");
        ShowUnitStep(*unit);
    });
}

void CBookDlg::ClickUnitTabBtn(std::string unitCode) {
    Guarded("HRESULT CBookDlg::ClickUnitTabBtn", "左侧tab按钮出错", [&] {
        // Stored first, since the messages sent below are answered by going to m_unitCode.
        m_unitCode = std::move(unitCode);
        const bool guest = IsGuest();
        if (guest) {
            // For a guest, units 1 and 3 hide the tip, while unit 2 shows it together with the
            // register link.
            if (pages::TabUnitNumber(m_unitCode) % 2 != 0) {
                CallScript("hideGuestTip");
            } else {
                CallScript("showGuestTip");
                CallScript("showRegister");
            }
        }
        SendToMain(WM_SHOWUNITPLAN, m_unitCode);
        // Now, so that the unit's own mark decides the tips below.
        platform::SendMessage(Handle(), WM_UPDATE_UNIT_INFO);
        // A guest sees no plan tips; OnPlanButton refuses a guest's plan as well.
        if (guest) return;
        if (m_unitMark >= kUnitPassMark) {
            CallScript("HideBottomTip");
        } else {
            const int days = UnitPlanDays();
            ShowPlanTip(days);
            ShowPlanState(days);
        }
    });
}

void CBookDlg::OnSelectUnitTab() {
    Guarded("LRESULT CBookDlg::OnSelectUnitTab", "单元标签出错", [&] {
        const std::unique_ptr<CUserBook> book = CUser::GetInstance()->GetCurrentBook();
        const std::shared_ptr<CUserUnit> unit = book->FindUnit(m_unitCode);
        if (!unit) return;
        const int number = pages::TabUnitNumber(m_unitCode);
        // Uses the same factors, 100 and 102, as the tabs built in FillPage, so change them
        // together. Here the multiple of 102 goes first: unit 3 passes 306, then 300.
        CallScript("setUnitTab", unit->nScore, number, number * 102, number * 100);
    });
}

int CBookDlg::UnitPlanDays() {
    // Reads the user's own UserBook, the one ClickSetPlan writes to, not a snapshot, so a plan
    // just set counts at once.
    return CUser::GetInstance()->UserBook().GetUnitPlanDays(m_unitCode);
}

void CBookDlg::ShowPlanState(int days) {
    CallScript(days >= 1 ? "ShowYesPlan" : "ShowNoPlan");
}

void CBookDlg::ShowPlanTip(int days) {
    // Zero or fewer days means no running plan, the same boundary as in ShowPlanState: 1 still
    // shows a plan, 0 does not.
    if (days <= 0) {
        CallScript("UpdatePlanTip2");
        CallScript("InitDays2");
    } else {
        CallScript("InitDays", days);
        CallScript("UpdatePlanTip");
    }
}
