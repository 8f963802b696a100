#pragma once
// CLogin_Dlg: the program's first window, a skinned frame of 382 x 290 drawn
// from "bg2.png" with a minimise and a close part, hosting the login page
// (CLoginDlg). It ends with IDOK when the page has signed someone in
// (WM_CLOSELOGIN), else with IDCANCEL.
//
// Its start-up work never holds the window: the page shows at once, while
// two workers ask the network. The update check's answer, when it offers an
// update, is asked about over the page (agreeing starts the updater and ends
// the frame once the updater's window shows); the guest id, when it comes,
// goes to theApp. The question waits for a moment in which the pupil is not
// in the middle of something (another box, a script call, the registration
// frame) and is dropped once a login has begun: the list stays in
// update/update.txt and the next start asks again. The automatic login waits
// for the check, at most kAutoLoginWaitMs, and while the question is up, so
// the pupil is asked first whenever the server answers in time. Ending the
// frame cancels the work still running; its answers are dropped.
// Only an installation that was cut off is finished at once, without the
// network: the updater starts before the page shows. A second start of the
// program restores the frame when it was minimised and brings it to the front.
//
// Closing it while the login work runs cancels that work and waits, the UI
// loop running, until the work has moved the user's data back; only then
// does it end. UI thread only.

#include <atomic>
#include <string>

#include "app/LoginDlg.h"
#include "data/startup/UpdateCheck.h"
#include "platform/Worker.h"
#include "ui/CommonDlg.h"
#include "ui/PngBtn.h"

class CLogin_Dlg : public CCommonDlg {
public:
    static constexpr int kWidth = 382;
    static constexpr int kHeight = 290;
    static constexpr platform::Rect kPageRect{6, 34, 370, 250};
    // How long the automatic login waits for the update check's answer.
    static constexpr unsigned kAutoLoginWaitMs = 3000;
    // How often a question that had to wait looks again whether it may be asked.
    static constexpr unsigned kOfferRetryMs = 100;

    CLogin_Dlg();
    // Cancels the start-up work and waits for its workers (about a second at most).
    ~CLogin_Dlg() override;

    void SetPageName(std::string name) { pageName_ = std::move(name); }
    CLoginDlg& LoginPage() { return loginPage_; }
    CPngBtn& MinimizePart() { return minimizePart_; }
    CPngBtn& ClosePart() { return closePart_; }
    bool IsMinimizedByPart() const { return minimizedByPart_; }

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
    // The close part, the window manager's close: ends the frame once no login work runs.
    void OnCancel() override;

    // Where the updater is (tests); default: the program's own folder. Ends in "/".
    void SetProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

    // Where the start-up work stands: the update check is done once its answer
    // has been dealt with (nothing to offer, asked, dropped) or the frame
    // ends; the guest id once it is in theApp or could not be had.
    bool IsUpdateCheckDone() const { return updateStep_ == UpdateStep::Done; }
    // An offer has come and waits for a moment in which the pupil may be asked.
    bool IsUpdateOfferWaiting() const { return updateStep_ == UpdateStep::Waiting; }
    bool IsGuestIdDone() const { return guestIdDone_; }

protected:
    void OnDestroy() override;

private:
    enum class UpdateStep { Checking, Waiting, Asking, Done };

    // The frame's own messages: the workers' answers.
    static constexpr unsigned kUpdateCheckedMessage = platform::WM_USER + 1201;  // wParam = UpdateList
    static constexpr unsigned kGuestIdMessage = platform::WM_USER + 1202;        // wParam = the id, empty: none
    static constexpr unsigned kAutoLoginWaitTimer = 1;
    static constexpr unsigned kOfferRetryTimer = 2;

    std::string ProgramFolder() const;
    void StartUpdateCheck();
    void StartGuestId();
    void OnUpdateChecked(UpdateList list);
    void OnGuestId(const std::string& id);
    void OnTimer(unsigned id);
    // Asks about the waiting offer if the pupil can be asked now.
    void AskWhenFree();
    void FinishUpdateCheck();
    // Starts the updater and ends the frame once its window shows; an updater
    // that does not come up is said in a message box, and the login goes on.
    bool StartUpdater();
    void EndFrame(std::int64_t result);
    void StopStartUpWork();
    void OnInitFace();
    void OnButtonDown(int index);
    void LayoutParts();

    std::string pageName_;
    std::string programFolder_;
    CLoginDlg loginPage_;
    CPngBtn minimizePart_;
    CPngBtn closePart_;
    bool minimizedByPart_ = false;
    bool ending_ = false;
    // The UI loop's depth outside the frame's run: the frame's own messages
    // arrive one deeper.
    int ownDepth_ = 0;
    UpdateStep updateStep_ = UpdateStep::Done;
    bool guestIdDone_ = false;
    // Set when the frame ends; the workers' requests end soon after. Declared
    // before the workers, which go first.
    std::atomic<bool> stopWork_{false};
    platform::Worker updateWorker_{"update check"};
    platform::Worker guestIdWorker_{"guest id"};
};
