// CDispScheme_View: what the chart shows (the plan's days or a unit's
// words) and what the plan link says.

#include "data/common/ErrorReport.h"
#include "data/common/PlanDays.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "pages/DispScheme_View.h"
#include "pages/PlanChartStates.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"

void CDispScheme_View::ShowEmptyChart() {
    m_panel.SetDrawMode(1);
    m_panel.Invalidate();
}

// One lump per day from the plan's start to its end; no plan, the empty chart.
void CDispScheme_View::ShowPlanDays() {
    const ui::DrawnControls::Batch once(m_controls);
    UpdatePlanLink();
    PlanDayMap days;
    bool read = false;
    Guarded("void CDispScheme_View::ShowPlanDays", "读取学习计划出错", [&] {
        m_db.GetPlanDayStats(days);
        read = true;
    });
    m_panel.EnableToolTips();
    tagPanelItem* last = m_panel.AddItem("Root", "", 0, CPanel::TVI_ROOT(), false);
    m_panel.SetDrawMode(!read || days.empty() ? 1 : 0);
    const plandays::DayNumber today = plandays::LocalDay(platform::CurrentClock().Now());
    for (const auto& [key, info] : days) {
        if (info.day.empty()) continue;
        const std::optional<plandays::DayNumber> day = plandays::ParseDay(info.day);
        if (!day) continue;  // the statistics read every day as a date; nothing else comes
        last = m_panel.AddItem(info.day, "", pages::PlanDayState(info.done, info.planned, *day, today), last, false);
    }
    m_panel.Invalidate();
}

// One lump per word of the unit, in the unit's order, with its spelling as
// the tip. A unit the current textbook does not have shows the empty chart.
void CDispScheme_View::ShowUnitWords(const std::string& unitCode) {
    const ui::DrawnControls::Batch once(m_controls);
    UpdatePlanLink();
    if (unitCode.empty()) {
        ShowEmptyChart();
        return;
    }
    const std::unique_ptr<CUserBook> book = CUser::GetInstance()->GetCurrentBook();
    const std::shared_ptr<CUserUnit> unit = book ? book->FindUnit(unitCode) : nullptr;
    if (!unit) {
        ShowEmptyChart();
        return;
    }
    m_panel.SetDrawMode(0);
    m_panel.EnableToolTips();
    tagPanelItem* last = m_panel.AddItem("Root", "", 0, CPanel::TVI_ROOT(), false);
    const BookWordMap& content = book->Book().m_words;
    for (const tagUnitWord& word : unit->words) {
        const auto found = content.find(word.code);
        const std::string spelling = found == content.end() ? std::string() : found->second->spell;
        const bool unfamiliar = word.nState != 0 && m_unfamiliarDb.IsUnfamiliarWord(word.code);
        last = m_panel.AddItem(word.code, spelling, pages::UnitWordState(word.nState, unfamiliar), last, false);
    }
    m_panel.Invalidate();
}

// "修改计划" once the current textbook has a start or an end day, else
// "创建计划" (also with no current textbook, or when the plan cannot be read).
void CDispScheme_View::UpdatePlanLink() {
    const ui::DrawnControls::Batch once(m_controls);
    std::string text = kCreatePlan;
    Guarded("void CDispScheme_View::UpdatePlanLink", "读取学习计划出错", [&] {
        std::string code, start, end;
        if (m_db.GetCurrentBookCode(code) && m_db.GetBookPlanDates(code, start, end) &&
            !(start.empty() && end.empty())) {
            text = kChangePlan;
        }
    });
    m_strLinkText = text;
    m_link.SetLinkText(text);
    m_link.SetToolTipText(Settings::MakerSiteUrl());
    m_link.SetNotifyWnd(Handle(), WM_CREATEPLAN);
    m_link.SetBkColor(ui::kPlanGround);
    m_link.SetColors(kLinkColour, kLinkHoverColour, kLinkHoverColour, ui::kPlanGround);
    m_link.SetMultiline(true);
    m_link.SetAutoGrayIcon(true);
    PlaceLink();
    m_link.Invalidate();
}
