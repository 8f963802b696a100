#pragma once
// CDispScheme_View: the plan panel on the right of the main window. It
// charts either the days of the current textbook's study plan or the words
// of the unit the textbook page shows, one coloured lump per day or word,
// under the caption "本单元单词学习状态", and offers the plan link
// ("创建计划" or "修改计划") whose click the main window answers with the
// plan editor. When it is set up it first moves the plan's missed words
// onto the days still to come.
//
// The view is a child of the main window, which places it, creates it once
// and passes it what the pages send: a unit to chart, a word's new result,
// the change of ground. Its chart, caption and link are drawn into its own
// look (ui::DrawnControls). It opens the user's userbook.db and
// UnfamiliarWordsInfo.db for itself. UI thread only.
//
// The main window reaches it through the interface it keeps for the plan
// view (MoveView, SetItemValue, ShowUnitPlan, SetBackgroundBrush,
// SetMainWnd); the start-up names this class as the one to make.

#include <cstdint>
#include <memory>
#include <string>

#include "data/db/DBAccess.h"
#include "ui/ColorRef.h"
#include "ui/Dialog.h"
#include "ui/DispTxt.h"
#include "ui/DrawnControl.h"
#include "ui/HyperLink.h"
#include "ui/Panel.h"

class CDispScheme_View : public CDialog {
public:
    static constexpr int IDC_CHART = 1017;
    static constexpr int IDC_CAPTION = 1018;
    static constexpr int IDC_PLAN_LINK = 1019;
    static constexpr const char* kCaption = "本单元单词学习状态";
    static constexpr const char* kCreatePlan = "创建计划";
    static constexpr const char* kChangePlan = "修改计划";
    static constexpr ui::COLORREF kLinkColour = 0x975A28;
    static constexpr ui::COLORREF kLinkHoverColour = 0xCC6600;
    // The view's own size in the main window.
    static constexpr int kWidth = 202;
    static constexpr int kHeight = 198;

    explicit CDispScheme_View(platform::HWND parent = 0);
    ~CDispScheme_View() override;

    // ---- What the main window calls ----
    void SetMainWnd(platform::HWND mainWindow) { m_hMainWnd = mainWindow; }
    platform::HWND GetMainWnd() const { return m_hMainWnd; }
    // Lays the caption and the chart out in the view's rectangle (its own coordinates).
    void MoveView(const platform::Rect& rect);
    // Clears the chart and shows the unit's words; an empty code shows the
    // current textbook's plan days (the empty chart without a plan).
    void ShowUnitPlan(const std::string& unitCode);
    // The lump of that word takes the new state (3 known, 2 not known).
    void SetItemValue(const std::string& wordCode, std::int64_t state);
    // The ground becomes the panel's light colour.
    void SetBackgroundBrush();

    // ---- What it shows ----
    const std::string& GetLinkText() const { return m_strLinkText; }
    ui::COLORREF GetBackgroundColour() const { return m_brush; }
    CPanel& Chart() { return m_panel; }
    CDispTxt& Caption() { return m_caption; }
    CHyperLink& PlanLink() { return m_link; }

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

protected:
    void CreateOnDisplay(platform::Display& display) override;
    bool IsChildWindow() const override { return true; }

private:
    // Chart contents (DispScheme_View_Chart.cpp).
    void ShowPlanDays();
    void ShowUnitWords(const std::string& unitCode);
    void UpdatePlanLink();
    // Chart empty: the picture that says how to get one.
    void ShowEmptyChart();

    void OpenDatabases();
    void OnCreatePlan();
    void PlaceLink();
    void Redraw();

    std::string m_strLinkText = kChangePlan;
    ui::COLORREF m_brush = 0xFFFFFF;
    platform::HWND m_hMainWnd = 0;
    CDBAccess m_db;            // the user's userbook.db
    CDBAccess m_unfamiliarDb;  // the user's UnfamiliarWordsInfo.db
    CPanel m_panel;
    CDispTxt m_caption;
    CHyperLink m_link;
    ui::DrawnControls m_controls;
};
