#pragma once
// CLexmoraDlg: the program's main window, titled "Quorvel", by which the
// other windows find it. An 802 x 502 skinned frame drawn from "bg1.png" at
// the top-left corner of the screen, with twelve parts (four tabs, the
// title-bar buttons, the logo, the help button, the user, status and
// version lines), the four tab pages (textbook, today's review,
// unfamiliar-word book, study log), the plan progress view and the help
// panel, all inside it. It switches which page shows, answers the pages'
// messages, opens the menu, the plan editor, the textbook choice and the
// site jump, and on closing shows the review preview, writes and uploads the
// caches, ends the session at the service and, after a switch of users, has
// the program start again. Runs modally after the login. UI thread only.
//
// Files: LexmoraDlg.cpp (set-up, messages), LexmoraDlg_Face.cpp (parts,
// pages, layout), LexmoraDlg_Commands.cpp (clicks, menu, page messages),
// LexmoraDlg_Close.cpp (closing).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindowLayout.h"
#include "app/RightDlg.h"
#include "app/Tip_Dlg.h"
#include "data/common/PrivateInfo.h"
#include "pages/MainWindowPages.h"
#include "pages/TabPage.h"
#include "ui/CommonDlg.h"
#include "ui/PngBtn.h"

class CUser;

// What the main window takes from the sign-in.
struct MainWindowSession {
    PrivateInfo info;     // the signed-in user
    std::string guestId;  // this installation's guest id
    CUser* session = nullptr;
};

class CLexmoraDlg : public CCommonDlg {
public:
    static constexpr const char* kTitle = "Quorvel";
    // Posted to itself when the session has kept damaged data aside.
    static constexpr unsigned kKeptFilesFound = platform::WM_USER + 1102;

    enum class Tab { Book, UnfamiliarWords, TodayWords, Log };

    // Menu commands.
    static constexpr unsigned kMenuHomePage = 32792;
    static constexpr unsigned kMenuClassPage = 32791;
    static constexpr unsigned kMenuSwitchUser = 32794;
    static constexpr unsigned kMenuExit = 1006;
    // The menu's items in order; id 0 is the separator.
    struct MenuEntry {
        unsigned id;
        const char* text;
    };
    static const std::vector<MenuEntry>& MenuEntries();

    explicit CLexmoraDlg(MainWindowSession session);
    ~CLexmoraDlg() override;

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
    // WM_CLOSE: the close sequence.
    void OnCancel() override;

    // ---- What the window shows (tests and the start-up) ----

    CPngBtn& GetPart(app::mainwindow::Part part);
    // The page of a tab; null before the pages are created or without one.
    CDHtmlDialog* GetPage(Tab tab) const;
    CDialog* GetPlanView() const { return m_schemeView.get(); }
    CRightDlg& GetHelpPanel() { return m_rightDlg; }
    CTip_Dlg& GetTip() { return m_tipDlg; }
    bool IsRestartChosen() const { return m_bRestart; }
    bool IsClosing() const { return closing_; }
    // A modal window of the main window's runs over it now (plan editor,
    // textbook choice, study, test, feedback, registration).
    bool IsModalOpen() const;

    // The parts and pages that WM_DISABLE_MAIN_CONTROLS makes inactive.
    std::vector<platform::MessageWindow*> ControllableWindows();

    // The user line's text.
    std::string UserText() const;

private:
    // Face (LexmoraDlg_Face.cpp).
    void OnInitFace();
    void SetUpPart(CPngBtn& part, app::mainwindow::Part which);
    void CreatePart(CPngBtn& part);
    void OnCreatePages();
    // Makes, names and creates one page; false when it has none or its creation failed.
    bool CreatePage(pages::TabPageSlot& slot, const std::function<pages::TabPageSlot()>& maker);
    std::string StartBookCode();
    void LayoutParts();
    void Place(platform::MessageWindow& window, bool created, const platform::Rect& rect, bool show);
    void HideAllParts();

    // Commands and messages (LexmoraDlg_Commands.cpp).
    void OnButtonDown(int index);
    void SelectTab(Tab tab);
    void ShowOnly(Tab tab);
    void ResetTabs();
    void ShowMenu();
    void OnMenuCommand(unsigned id);
    void OnOpenSite(const std::string& path);
    void OnExit();
    void OnCreatePlan(const platform::Param& wParam);
    void OnOpenBookSelect();
    void OnBookDownloaded(const platform::Param& wParam, const platform::Param& lParam);
    void OnGotoBookPage();
    void OnGotoTodayPage();
    void OnSwitchUser();
    void OnActivateApp(bool active);
    void EnableControls(bool enabled);
    void BringModalToFront();
    CPngBtn& TabPart(Tab tab);
    pages::TabPageSlot& Slot(Tab tab);
    static void OpenUrl(const std::string& url);
    // Tells the pupil once which damaged files the session kept aside.
    void OnKeptFilesFound();

    // Closing (LexmoraDlg_Close.cpp).
    void OnClose();
    void ShowReviewPreview();
    void SaveUnfamiliarWordsCache(bool upload);
    void SaveUserBookCache(bool upload);
    // Writes a registered user's textbook-state cache after a study, a test,
    // a new plan or another current textbook changed the state, so a program that dies before its
    // close leaves that progress to the next sign-in, which sends the cache
    // before the service's older state replaces the local one.
    void KeepUserBookCache();
    void SaveStudyLogCache(bool upload);

    MainWindowSession session_;
    pages::MainWindowPages makers_;
    bool m_bMinimized = false;
    std::string m_strImageDir;
    CPngBtn m_btnBooks;
    CPngBtn m_btnUnWords;
    CPngBtn m_btnTodayWords;
    CPngBtn m_btnLog;
    CPngBtn m_btnLogo;
    CPngBtn m_btnMin;
    CPngBtn m_btnQuit;
    CPngBtn m_btnMenu;
    CPngBtn m_btnUser;
    CPngBtn m_btnStatus;
    CPngBtn m_btnHelp;
    CPngBtn m_btnVersion;
    pages::TabPageSlot m_bookDlg;
    pages::TabPageSlot m_todayWordsDlg;
    pages::TabPageSlot m_unfamiliarWordsDlg;
    pages::TabPageSlot m_logDlg;
    CRightDlg m_rightDlg;
    CDialog* m_pSchemeDlg = nullptr;  // while the plan editor runs; it lives in OnCreatePlan
    bool m_bSchemeOpen = false;
    CTip_Dlg m_tipDlg;
    bool m_bRestart = false;
    pages::PlanViewSlot m_schemeView;

    bool pagesCreated_ = false;
    bool closing_ = false;           // the close sequence runs or ran
    bool bookSelectOpen_ = false;    // the textbook choice runs
    bool controlsDisabled_ = false;  // between WM_DISABLE_ and WM_ENABLE_MAIN_CONTROLS
};
