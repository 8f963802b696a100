#pragma once
// The base of the skinned frames: a borderless toplevel whose whole look is
// one PNG background with per-pixel alpha, scaled to the frame's size, with
// an optional white title on it. Derived frames carry parts (CPngBtn) and
// usually a page window, create them when WM_INITFACE arrives and place them
// in the frame's own coordinates. A press on the background drags the frame;
// by convention part 5 minimises it and part 6 closes it. A right click on
// the background (or Shift+F10, the menu key) opens the window menu:
// "关闭(&C)" and "关于 Lexmora(&A)...", which opens the about box. UI thread only.
//
// A derived frame's set-up: CCommonDlg::OnInitDialog, SetBkImage, optionally
// SetTitle/SetTitleOrigin/SetFontSize, DrawFrame, then post WM_INITFACE to itself.

#include <string>

#include "platform/Window.h"
#include "ui/Dialog.h"

class CCommonDlg : public CDialog {
public:
    // The parts that minimise and close a frame unless the frame handles them.
    static constexpr int kMinimizePart = 5;
    static constexpr int kClosePart = 6;

    explicit CCommonDlg(platform::HWND parent = 0, std::string title = {});

    // Background = the skin's image folder + name.
    void SetBkImage(const std::string& name);
    void SetTitle(std::string text) { title_ = std::move(text); }
    // The title box's y (top) and x (left); its width and height stay.
    void SetTitleOrigin(int top, int left);
    void SetFontSize(int points) { titleFontSize_ = points; }
    // Draws background and title at cx × cy and puts the frame at (x, y) on the screen.
    void DrawFrame(int x, int y, int cx, int cy);

    // The skin's image folder, known from OnInitDialog on; ends in "/".
    const std::string& GetImageFolder() const { return imageFolder_; }
    const std::string& GetBkImage() const { return backgroundImage_; }
    const platform::Rect& GetTitleBox() const { return titleBox_; }
    int GetFontSize() const { return titleFontSize_; }

    // Remembers the image folder and centres the frame.
    bool OnInitDialog() override;
    // WM_PNGBTN_DOWN of the minimise and close parts, for frames that do not
    // handle them; WM_SYSCOMMAND: the window menu and its commands.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

protected:
    // A second start of the program asked for this frame (WM_ACTIVATEAPP):
    // it is restored when it is minimised and the frame's flag of that
    // (minimised) is set, which is cleared, and it comes to the front.
    void ComeBackOnActivation(bool& minimised);

private:
    void OnSysCommand(unsigned command, const platform::Param& lParam);

    std::string backgroundImage_;
    std::string title_;
    platform::Rect titleBox_{10, 5, 160, 20};
    int titleFontSize_ = 9;
    std::string imageFolder_;
};
