#pragma once
// CStudySchemeDlg: the page of the study plan editor ("studyscheme.htm")
// inside its frame. It shows the current textbook (name, units, words, the
// units passed and their words) and the plan's start and end days, or a
// proposal when there is no plan. "START" checks the chosen days and, when
// they pass, stores the plan in one transaction: the textbook's words
// spread over the days, the rest of the division on the last day. Then the
// frame closes; after a refused plan the editor stays open for new days.
// Every "START" asks today's review page to rebuild its list. The page
// keeps a connection of its own to the user's userbook.db. UI thread only.

#include <string>

#include "data/db/DBAccess.h"
#include "platform/Window.h"
#include "ui/DHtmlDialog.h"

class CStudySchemeDlg : public CDHtmlDialog {
public:
    static constexpr const char* kPage = "studyscheme.htm";
    static constexpr const char* kUnreadableDate = "请选择有效的开始日期和结束日期！";

    CStudySchemeDlg() = default;

    void SetFrameWnd(platform::HWND frame) { m_hFrameWnd = frame; }
    platform::HWND GetFrameWnd() const { return m_hFrameWnd; }
    // The textbook the page was filled for (its file's code).
    const std::string& BookCode() const { return m_strBookCode; }

    bool OnInitDialog() override;

protected:
    void OnDocumentComplete(const std::string& url) override;

private:
    void FillPage();
    void OnButtonStart();
    void OnButtonCancel();
    // False when the plan was refused or could not be stored.
    bool SaveScheme();

    platform::HWND m_hFrameWnd = 0;
    std::string m_strBookCode;
    CDBAccess m_db;  // the user's userbook.db, where the plan goes
};
