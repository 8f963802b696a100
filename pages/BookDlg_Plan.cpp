// CBookDlg: the unit plan, a number of days in which the pupil means to
// learn the current unit.

#include "data/common/PlanDays.h"
#include "data/session/User.h"
#include "pages/BookDlg.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

void CBookDlg::OnPlanButton() {
    if (IsGuest()) {
        platform::ShowMessageBox("请注册。");
    } else if (m_unitMark < kUnitPassMark) {
        CallScript("ShowPlanDlg");
    } else {
        platform::ShowMessageBox("已过关，无需创建学习计划。");
    }
}

void CBookDlg::ClickSetPlan(short days) {
    // The page may ask before any unit is shown, or for a unit that has
    // gone since: a plan is stored only for a unit of the textbook.
    if (!CUser::GetInstance()->GetCurrentBook()->FindUnit(m_unitCode)) return;
    const std::time_t now = platform::CurrentClock().Now();
    CUserBook& userBook = CUser::GetInstance()->UserBook();
    userBook.SetUnitPlanDate(m_unitCode, plandays::LocalDayText(now), plandays::PlanDayText(now, days - 1));
    const int planDays = userBook.GetUnitPlanDays(m_unitCode);
    SendToMain(WM_SHOWUNITPLAN, m_unitCode);
    if (planDays >= 1) {
        CallScript("InitDays", planDays);
        CallScript("UpdatePlanTip");
        CallScript("ShowYesPlan");
    } else {
        CallScript("UpdatePlanTip2");
        CallScript("ShowNoPlan");
        CallScript("InitDays2");
    }
}
