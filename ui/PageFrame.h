#pragma once
// The skinned frame around one page window, as the textbook choice, the
// study plan editor and the registration have it: no taskbar button, a quit
// part in the top right corner and the page below the title, both made once
// the frame shows (WM_INITFACE). A derived frame makes and places its page
// and draws itself in OnInitDialog after this one's; a press on the quit
// part closes the frame unless the frame says otherwise. UI thread only.

#include <string>

#include "ui/CommonDlg.h"
#include "ui/PngBtn.h"

class CPageFrame : public CCommonDlg {
public:
    CPngBtn& QuitPart() { return m_btnQuit; }

    // CCommonDlg's, no taskbar button, and the parts asked for once the frame shows.
    bool OnInitDialog() override;
    // WM_INITFACE and the parts' presses; the rest as CCommonDlg has them.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

protected:
    explicit CPageFrame(platform::HWND parent = 0, std::string title = {});

    // Makes the page as a child of the frame.
    virtual void CreatePage() = 0;
    // Places the page in the frame's client area, once it is made.
    virtual void PlacePage(const platform::Rect& client) = 0;
    // The quit part's place in the client area: 44 x 19 at 50 from the right.
    virtual platform::Rect QuitPartPlace(const platform::Rect& client);
    // The quit part was pressed: the frame closes (WM_CLOSE).
    virtual void OnQuitPart();
    // Makes the page and the quit part and places them.
    virtual void OnInitFace();

private:
    void Layout();

    CPngBtn m_btnQuit;
};
