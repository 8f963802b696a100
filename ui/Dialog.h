#pragma once
// The base of the program's windows: a message window that appears on the
// display when it is created, modeless (Create) or modal (DoModal), and is
// set up by OnInitDialog. A dialog knows its parent; the dialogs created
// with it as parent are destroyed with it. Toplevels are placed in screen
// coordinates; children (parts, page windows inside a frame) in the
// coordinates of the toplevel they sit in. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Control.h"
#include "platform/Display.h"
#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "ui/DialogTemplate.h"

class CDialog : public platform::MessageWindow {
public:
    explicit CDialog(platform::HWND parent = 0, std::string title = {});
    ~CDialog() override;

    // Puts the window on the display and runs OnInitDialog. False when it
    // exists already. The parent given here replaces the constructor's.
    bool Create(platform::HWND parent);
    bool Create() { return Create(parent_); }
    // Creates and shows the window and runs a nested loop until EndDialog;
    // the window is destroyed afterwards. EndDialog's result, or -1 when the
    // UI loop quit first. The parent is disabled meanwhile.
    std::int64_t DoModal();
    // Ends a modal run (also one that has not started its loop yet); a
    // modeless dialog is hidden.
    void EndDialog(std::int64_t result);
    // Takes the window off the display, its child dialogs first. The object stays.
    void DestroyWindow();

    // Makes the dialog a plain one with native controls; set before Create.
    // Its controls exist while the window does and are made before
    // OnInitDialog, which finds the dialog centred on the work area.
    void SetTemplate(DialogTemplate dialogTemplate) { template_ = std::move(dialogTemplate); }
    // The first control with this id, or null (no such control, no window).
    platform::ControlWindow* GetDlgItem(int id) const;
    // False when there is no such control.
    bool SetDlgItemText(int id, std::string text);
    std::string GetDlgItemText(int id) const;

    bool IsCreated() const { return created_; }
    bool IsModal() const { return modal_; }
    platform::HWND GetParent() const { return parent_; }

    // Set-up after the window is on the display; the default does nothing.
    virtual bool OnInitDialog();
    // WM_CLOSE: OnCancel. WM_COMMAND of IDOK: OnOK; of IDCANCEL: OnCancel.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
    // The default ends the dialog with IDCANCEL.
    virtual void OnCancel();
    // The default ends the dialog with IDOK.
    virtual void OnOK();

    // Centred in the display's work area.
    void CenterWindow();
    // (0, 0, width, height).
    platform::Rect GetClientRect() const;
    // The window's top-left corner on the screen: a toplevel's own place, a
    // child's place added to that of the toplevel it sits in.
    platform::Point ScreenOrigin() const;

protected:
    // Gives the window its place on the display; the default is a toplevel,
    // a plain dialog's frame when the dialog has a template.
    virtual void CreateOnDisplay(platform::Display& display);
    // Called as the window leaves the display, before its peer goes.
    virtual void OnDestroy() {}
    // Whether the window sits inside a toplevel rather than being one.
    virtual bool IsChildWindow() const { return false; }
    // The toplevel window that a child of this dialog's parent sits in, or null.
    platform::MessageWindow* ParentFrame() const;

private:
    void CreateControls(platform::Display& display);
    void AddChild(platform::HWND child);
    void RemoveChild(platform::HWND child);

    platform::HWND parent_;
    bool created_ = false;
    bool modal_ = false;
    platform::ModalRun modalRun_;
    std::vector<platform::HWND> children_;
    std::optional<DialogTemplate> template_;
    std::vector<std::unique_ptr<platform::ControlWindow>> controls_;
};
