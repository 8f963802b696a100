#pragma once
// CStudyScheme_Dlg: the skinned frame of the study plan editor, drawn from
// "study_scheme.png" (512 x 290) with the plan link's text as its title, a
// quit part and the plan page inside. The main window runs it modally over
// itself, 50 pixels right of and 130 down from its own corner (plus 25 to
// the right, as the frame draws itself there). Whichever way it closes
// (quit part, "CANCEL", a stored plan, WM_CLOSE) the run ends with IDOK.
// No taskbar button. UI thread only.

#include <string>

#include "pages/StudySchemeDlg.h"
#include "platform/MessageBox.h"
#include "ui/PageFrame.h"

class CStudyScheme_Dlg : public CPageFrame {
public:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 290;
    static constexpr const char* kBackground = "study_scheme.png";

    explicit CStudyScheme_Dlg(platform::HWND parent = 0);
    ~CStudyScheme_Dlg() override;

    // The main window's rectangle (left, top, right, bottom): the frame
    // opens 50 right and 130 down from its corner. c and d are kept, unused.
    void SetPlanRect(int a, int b, int c, int d);
    // The frame's title: the plan link's text.
    void SetTitleText(const std::string& text) { m_strTitle = text; }

    CStudySchemeDlg& Page() { return m_page; }

    bool OnInitDialog() override;
    // Every way out ends the run with IDOK.
    void OnCancel() override { EndDialog(platform::IDOK); }

private:
    void CreatePage() override;
    void PlacePage(const platform::Rect& client) override;

    std::string m_strTitle;
    int m_x = 50;
    int m_y = 50;
    int m_c = 0;
    int m_d = 0;
    CStudySchemeDlg m_page;
};
