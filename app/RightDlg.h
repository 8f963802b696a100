#pragma once
// CRightDlg: the help panel in the main window's lower right corner. It
// shows "RightPage.htm", whose elements open the product site's frequently
// asked questions and blog and the maker's microblog pages in the browser,
// and the feedback window. UI thread only.

#include <string>

#include "app/QuestionDlg.h"
#include "ui/DHtmlDialog.h"

class CRightDlg : public CDHtmlDialog {
public:
    static constexpr const char* kPage = "RightPage.htm";
    // The FAQ page of the product site; QUESTION1-4 open its sections.
    static constexpr const char* kFaqPath = "/help/index.php/FAQ/%e5%b8%b8%e8%a7%81%e9%97%ae%e9%a2%98";

    CRightDlg();

    // The signed-in user's id, which the feedback report carries.
    void SetUserId(std::string userId) { userId_ = std::move(userId); }

    // Shows the page of the skin's html folder; nothing for an empty name.
    void NavigatePage(const std::string& pageName);

    // True while the feedback window runs.
    bool IsFeedbackOpen() const { return feedbackOpen_; }

    bool OnInitDialog() override;

private:
    void OnQuestion();
    static void OpenProductPage(const std::string& path);

    std::string userId_;
    bool feedbackOpen_ = false;
};
