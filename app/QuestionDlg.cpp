#include "app/QuestionDlg.h"

#include <algorithm>

#include "app/FeedbackReport.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

constexpr const char* kMainWindowTitle = "Quorvel";

void PostToMainWindow(unsigned msg) {
    if (platform::HWND main = platform::FindWindow(kMainWindowTitle)) platform::PostMessage(main, msg);
}

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

CQuestionDlg::CQuestionDlg(platform::HWND parent) : CDHtmlDialog(parent, kTitle) {
    AddClickHandler("CLOSE", [this] { OnClickClose(); });
    AddClickHandler("CANCEL", [this] { OnClickClose(); });
    AddExternalMethod("ClickReterBtn", &CQuestionDlg::ClickReterBtn);
}

bool CQuestionDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
    // Over the middle of the main window, which the help panel sits in.
    platform::Rect over = platform::CurrentDisplay().WorkArea();
    if (platform::MessageWindow* frame = ParentFrame()) over = frame->GetWindowRect();
    MoveWindow(over.x + (over.width - kWidth) / 2, over.y + (over.height - kHeight) / 2, kWidth, kHeight);
    SetWindowText(kTitle);
    NavigateLocal(kPage);
    PostToMainWindow(WM_DISABLE_MAIN_CONTROLS);
    announced_ = true;
    return true;
}

// Whichever way the window ends, the main window's parts become active again.
void CQuestionDlg::OnDestroy() {
    if (announced_) PostToMainWindow(WM_ENABLE_MAIN_CONTROLS);
    announced_ = false;
    CDHtmlDialog::OnDestroy();
}

void CQuestionDlg::OnClickClose() {
    EndDialog(platform::IDOK);
}

void CQuestionDlg::ClickReterBtn(std::string type, std::string contact, std::string description) {
    m_strType = std::move(type);
    m_strContact = std::move(contact);
    m_strDescription = std::move(description);
    if (IsBlank(m_strDescription)) {
        platform::ShowMessageBox(kNoDescription, platform::kDefaultCaption, platform::MB_OK);
        return;
    }
    // A report that did not arrive keeps the window and what the pupil wrote
    // in it, for another try.
    if (!PostReport()) {
        platform::ShowMessageBox(kNotSent, kTitleText, platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    platform::ShowMessageBox(kSent, kTitleText, platform::MB_OK);
    EndDialog(platform::IDOK);
}

bool CQuestionDlg::PostReport() {
    CHttpRequest http;
    std::string reply;
    const HttpOutcome sent = http.Post(Settings::ProductSiteUrl() + app::kFeedbackPath,
                                       app::FeedbackReportBody(userId_, m_strType, m_strContact, m_strDescription),
                                       reply);
    return sent.Ok();
}
