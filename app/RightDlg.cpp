#include "app/RightDlg.h"

#include "app/UrlOpener.h"
#include "data/common/Settings.h"
#include "ui/FlagScope.h"

namespace {

// Element id -> the section of the FAQ page it opens.
struct FaqLink {
    const char* id;
    const char* section;
};
constexpr FaqLink kFaqLinks[] = {
    {"QUESTION1", "#toc1"},
    {"QUESTION2", "#toc4"},
    {"QUESTION3", "#toc5"},
    {"QUESTION4", "#toc6"},
};

}  // namespace

CRightDlg::CRightDlg() {
    AddClickHandler("QUESTION", [this] { OnQuestion(); });
    AddClickHandler("PRODUCTBLOG", [] { OpenProductPage("/blog/"); });
    AddClickHandler("SINABLOG", [] { app::OpenUrlOrSay(Settings::MicroblogUrl()); });
    AddClickHandler("QQBLOG", [] { app::OpenUrlOrSay(Settings::SecondMicroblogUrl()); });
    for (const FaqLink& link : kFaqLinks) {
        const std::string path = std::string(kFaqPath) + link.section;
        AddClickHandler(link.id, [path] { OpenProductPage(path); });
    }
}

bool CRightDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
    return true;
}

void CRightDlg::NavigatePage(const std::string& pageName) {
    if (pageName.empty()) return;
    NavigateLocal(pageName);
}

void CRightDlg::OpenProductPage(const std::string& path) {
    app::OpenUrlOrSay(Settings::ProductSiteUrl() + path);
}

// One feedback window at a time: a second click on the panel while one is
// open (the panel stays clickable) opens no second one.
void CRightDlg::OnQuestion() {
    if (feedbackOpen_) return;
    FlagScope open(feedbackOpen_);
    CQuestionDlg question(Handle());
    question.SetUserId(userId_);
    question.DoModal();
}
