#pragma once
// CQuestionDlg: the feedback window. It shows "QuestionPage.htm", where the
// pupil picks a kind of problem, leaves a contact and describes the
// problem; the page hands the three to ClickReterBtn, which posts the
// report to the product site and tells the pupil whether it was sent. While
// it is open the main window's parts and pages are inactive; every way out
// (its close and cancel elements, Esc on the page, the report sent, the
// window manager's close) makes them active again. Runs modally. UI thread
// only.

#include <string>

#include "ui/DHtmlDialog.h"

class CQuestionDlg : public CDHtmlDialog {
public:
    static constexpr const char* kTitle = "QuestionDlg";
    static constexpr const char* kPage = "QuestionPage.htm";
    static constexpr int kWidth = 477;
    static constexpr int kHeight = 277;
    static constexpr const char* kNoDescription = "请填写问题描述！";
    // The page's own title, the caption of the window's messages.
    static constexpr const char* kTitleText = "意见反馈";
    static constexpr const char* kSent = "你的意见已经发送，谢谢你的反馈！";
    static constexpr const char* kNotSent = "意见没有发送成功，请检查网络连接后再点一次“提交”。你写的内容还在窗口里。";

    explicit CQuestionDlg(platform::HWND parent = 0);
    ~CQuestionDlg() override { DestroyWindow(); }

    void SetUserId(std::string userId) { userId_ = std::move(userId); }

    // The page's send: a report with a description is posted; the pupil is
    // thanked and the window ends, or, when it could not be sent, told so
    // and the window stays with the text. Without a description the pupil
    // is asked for one and the window stays.
    void ClickReterBtn(std::string type, std::string contact, std::string description);

    const std::string& Type() const { return m_strType; }
    const std::string& Contact() const { return m_strContact; }
    const std::string& Description() const { return m_strDescription; }

    bool OnInitDialog() override;

protected:
    void OnDestroy() override;

private:
    void OnClickClose();
    // True when the site took the report.
    bool PostReport();

    std::string m_strType;
    std::string m_strContact;
    std::string m_strDescription;
    std::string userId_;
    bool announced_ = false;  // WM_DISABLE_MAIN_CONTROLS went out
};
