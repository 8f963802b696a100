// CDispScheme_View: set-up, the main window's calls, messages and painting.

#include "pages/DispScheme_View.h"

#include <algorithm>

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "pages/WindowMessages.h"
#include "platform/Display.h"
#include "platform/ImagePainter.h"
#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "ui/FrameMessages.h"

namespace {

constexpr int kCaptionWidth = 150;
// Room for the caption's line and the link's taller one, clear of the top
// edge; the chart begins below both.
constexpr int kCaptionHeight = 24;
constexpr int kLinkMargin = 4;  // from the view's right edge

}  // namespace

CDispScheme_View::CDispScheme_View(platform::HWND parent) : CDialog(parent), m_controls(*this, [this] { Redraw(); }) {
    m_panel.SetDlgCtrlID(IDC_CHART);
    m_caption.SetDlgCtrlID(IDC_CAPTION);
    m_link.SetDlgCtrlID(IDC_PLAN_LINK);
    m_controls.Add(m_panel);
    m_controls.Add(m_caption);
    m_controls.Add(m_link);
    // Where the view's template puts them, until MoveView lays them out.
    m_caption.MoveWindow({0, 0, kCaptionWidth, kCaptionHeight});
    m_panel.MoveWindow({0, kCaptionHeight, kWidth, kHeight - kCaptionHeight});
}

CDispScheme_View::~CDispScheme_View() {
    DestroyWindow();
}

void CDispScheme_View::CreateOnDisplay(platform::Display& display) {
    if (platform::MessageWindow* frame = ParentFrame()) AttachPeer(display.CreateChild(*this, *frame));
}

bool CDispScheme_View::OnInitDialog() {
    CDialog::OnInitDialog();
    m_brush = 0xFFFFFF;
    Guarded("BOOL CDispScheme_View::OnInitDialog", "打开学习计划数据出错", [&] {
        OpenDatabases();
        // Missed words move to the days still to come, once per start of the main window.
        m_db.ReplanOverdue();
    });
    ShowPlanDays();
    return true;
}

void CDispScheme_View::OpenDatabases() {
    const std::string folder = CUser::GetInstance()->UserFolder("User");
    m_db.OpenUserBookDb(folder + "userbook.db");
    m_unfamiliarDb.OpenUnfamiliarWordsDb(folder + "UnfamiliarWordsInfo.db");
}

void CDispScheme_View::MoveView(const platform::Rect& rect) {
    const ui::DrawnControls::Batch once(m_controls);
    m_caption.SetText(kCaption);
    m_caption.MoveWindow({rect.x, rect.y, kCaptionWidth, kCaptionHeight});
    m_panel.MoveWindow({rect.x, rect.y + kCaptionHeight, rect.width, rect.height - kCaptionHeight});
    PlaceLink();
    m_controls.Repaint();
}

// The link keeps to the right of the caption's row, at its foot: its text
// then stands on the caption's line (the link's font is the larger), above
// the first row of lumps and clear of the view's top edge.
void CDispScheme_View::PlaceLink() {
    const platform::Rect caption = m_caption.GetWindowRect();
    const platform::Rect chart = m_panel.GetWindowRect();
    const platform::Rect link = m_link.GetWindowRect();
    const int right = chart.x + chart.width - kLinkMargin;
    const int top = caption.y + caption.height - link.height;
    m_link.MoveWindow({right - link.width, top, link.width, link.height});
}

void CDispScheme_View::ShowUnitPlan(const std::string& unitCode) {
    const ui::DrawnControls::Batch once(m_controls);
    m_panel.Clear();
    // No unit (the plan editor has just closed): the plan's days, so that a
    // plan shows the moment it is stored.
    if (unitCode.empty()) {
        ShowPlanDays();
        return;
    }
    bool shown = false;
    Guarded("void CDispScheme_View::ShowUnitPlan", "显示单元学习状态出错", [&] {
        ShowUnitWords(unitCode);
        shown = true;
    });
    if (!shown) ShowEmptyChart();
}

void CDispScheme_View::SetItemValue(const std::string& wordCode, std::int64_t state) {
    m_panel.SetItemValue(wordCode, static_cast<int>(state));
}

void CDispScheme_View::SetBackgroundBrush() {
    m_brush = ui::kPlanGround;
    Redraw();
}

platform::LRESULT CDispScheme_View::OnMessage(unsigned msg, const platform::Param& wParam,
                                              const platform::Param& lParam) {
    if (m_controls.HandleMouse(msg, lParam)) return msg == platform::WM_SETCURSOR ? 1 : 0;
    switch (msg) {
    case WM_CREATEPLAN: OnCreatePlan(); return 0;
    case WM_INITFACE: return 0;
    default: return CDialog::OnMessage(msg, wParam, lParam);
    }
}

// The link's click: its text may be out of date (a plan made elsewhere),
// so it is brought up to date before it goes to the main window as the
// editor's title.
void CDispScheme_View::OnCreatePlan() {
    UpdatePlanLink();
    if (m_hMainWnd) platform::SendMessage(m_hMainWnd, WM_CREATEPLAN, m_strLinkText, 0);
}

// The view's whole look: its ground, then the caption, the chart and the link.
void CDispScheme_View::Redraw() {
    const platform::Rect window = GetWindowRect();
    int width = window.width;
    int height = window.height;
    for (const ui::DrawnControl* control :
         {static_cast<const ui::DrawnControl*>(&m_panel), static_cast<const ui::DrawnControl*>(&m_caption)}) {
        const platform::Rect& r = control->GetWindowRect();
        width = std::max(width, r.x + r.width);
        height = std::max(height, r.y + r.height);
    }
    platform::Image look(width, height);
    platform::FillRect(look, {0, 0, width, height}, ui::ArgbOf(m_brush));
    m_controls.Paint(look);
    UpdateLayeredWindow(std::move(look));
}
