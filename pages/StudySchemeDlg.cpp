/*
 * Runs the plan editor from page load to stored plan. Initialization binds the buttons, opens the
 * database and loads the page; once the document completes, FillPage sends it the textbook's
 * figures and any stored dates. It also sets m_strBookCode, the key under which SaveScheme later
 * looks up the word count and stores the plan. The chosen dates live in the page's script and are
 * read back only when the start button is pressed.
 */
#include "pages/StudySchemeDlg.h"

#include <memory>
#include <optional>

#include "data/common/ErrorReport.h"
#include "data/common/PlanDays.h"
#include "data/session/User.h"
#include "pages/PlanCheck.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

constexpr const char* kTodayPageTitle = "TodayWordsDlg";

}  // namespace

bool CStudySchemeDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    AddClickHandler("START", &CStudySchemeDlg::OnButtonStart);
    AddClickHandler("CANCEL", &CStudySchemeDlg::OnButtonCancel);
    // Opened before the page is loaded because FillPage reads the plan's dates through this
    // connection.
    Guarded("BOOL CStudySchemeDlg::OnInitDialog", "打开学习计划数据出错",
            [&] { m_db.OpenUserBookDb(CUser::GetInstance()->UserFolder("User") + "userbook.db"); });
    NavigateLocal(kPage);
    return true;
}

void CStudySchemeDlg::OnDocumentComplete(const std::string&) {
    FillPage();
}

// A unit counts as long as the textbook file has it: the walk stops at the
// first unit the file lacks. A unit is passed at a mark of 90 or more.
void CStudySchemeDlg::FillPage() {
    const std::unique_ptr<CUserBook> book = CUser::GetInstance()->GetCurrentBook();
    const tagBookHeader& header = book->Book().m_header;
    m_strBookCode = header.code;
    CallScript("setbookname", header.name);
    // Taken from the textbook's header, so it does not shrink when the walk below stops early.
    CallScript("setunitcount", header.unitcount);
    int words = 0;
    int passedUnits = 0;
    int passedWords = 0;
    for (const auto& [code, unit] : book->Units()) {
        const auto inFile = book->Book().m_units.find(code);
        if (inFile == book->Book().m_units.end()) break;
        const int count = inFile->second->wordcount;
        // Units of 20, 30 and 25 words with only the first passed give 75 words, 1 passed unit and
        // 20 passed words; if the file lacked the third, the total would be 50.
        words += count;
        if (IsUnitPassed(*unit)) {
            ++passedUnits;
            passedWords += count;
        }
    }
    CallScript("setwordcount", words);
    CallScript("setstudyunit", passedUnits);
    CallScript("setstudyword", passedWords);
    std::string start, end;
    m_db.GetBookPlanDates(m_strBookCode, start, end);
    // An empty start date alone means there is no plan, and the page's own script then supplies
    // the dates.
    if (start.empty()) {
        CallScript("getdate");
    } else {
        CallScript("setStartDate", start);
        CallScript("setEndDate", end);
    }
}

void CStudySchemeDlg::OnButtonStart() {
    // Stays false unless SaveScheme returns true, so the frame closes only after a stored plan.
    bool saved = false;
    Guarded("HRESULT CStudySchemeDlg::OnButtonStart", "保存学习计划出错", [&] { saved = SaveScheme(); });
    if (saved) platform::SendMessage(m_hFrameWnd, platform::WM_CLOSE);
    // Today's list changes with the plan, and is rebuilt after a refusal too.
    platform::SendMessage(platform::FindWindow(kTodayPageTitle), WM_REFRESH_TODAY_WORDS);
}

void CStudySchemeDlg::OnButtonCancel() {
    platform::SendMessage(m_hFrameWnd, platform::WM_CLOSE);
}

// Needs a completed document, both for the script calls and because FillPage sets the book code
// used here. Each refusal returns before anything is written.
bool CStudySchemeDlg::SaveScheme() {
    if (!GetPage() || !GetPage()->IsDocumentReady()) return false;
    const std::optional<std::string> startText = CallScript("getStartDate");
    const std::optional<std::string> endText = CallScript("getEndDate");
    std::optional<plandays::DayNumber> start;
    std::optional<plandays::DayNumber> end;
    if (startText) start = pages::ParsePageDate(*startText);
    if (endText) end = pages::ParsePageDate(*endText);
    // A script call without a result and a text that is no date both end here, with one message
    // for either.
    if (!start || !end) {
        platform::ShowMessageBox(kUnreadableDate);
        return false;
    }
    const int words = m_db.GetBookWordCount(m_strBookCode);
    // The plan is checked in whole days, so the clock's time is first turned into the local day.
    const plandays::DayNumber today = plandays::LocalDay(platform::CurrentClock().Now());
    const pages::PlanCheck check = pages::CheckPlan(*start, *end, today, words);
    if (check.verdict != pages::PlanVerdict::Accepted) {
        platform::ShowMessageBox(pages::PlanVerdictText(check.verdict));
        return false;
    }
    // One transaction: a plan is stored whole or, after a failure (shown), not at all.
    return m_db.CreateBookPlan(m_strBookCode, pages::NoonOfDay(*start), pages::NoonOfDay(*end)) > 0;
}
