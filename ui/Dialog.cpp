#include "ui/Dialog.h"

#include <algorithm>

#include "platform/Image.h"
#include "platform/MessageBox.h"
#include "ui/SkinFolder.h"

namespace {

// The program's icon, shown by the desktop for each of its toplevel windows;
// an empty image (no skin) leaves the desktop's default.
platform::Image ProgramIcon() {
    return platform::Image::LoadPng(ui::SkinFolder() + "img/lexmora.png");
}

CDialog* DialogFromHandle(platform::HWND handle) {
    return dynamic_cast<CDialog*>(platform::WindowFromHandle(handle));
}

}  // namespace

CDialog::CDialog(platform::HWND parent, std::string title)
    : MessageWindow(std::move(title)), parent_(parent), modalRun_(parent) {}

CDialog::~CDialog() {
    DestroyWindow();
}

bool CDialog::Create(platform::HWND parent) {
    if (created_) return false;
    parent_ = parent;
    modalRun_.SetOwner(parent);
    created_ = true;
    if (CDialog* owner = DialogFromHandle(parent_)) owner->AddChild(Handle());
    platform::Display& display = platform::CurrentDisplay();
    CreateOnDisplay(display);
    // A toplevel with a parent stays above the window it belongs to.
    if (!IsChildWindow() && parent_) {
        if (platform::MessageWindow* owner = ParentFrame()) SetOwnerWindow(owner->Handle());
    }
    // A window given an icon of its own keeps it.
    if (!IsChildWindow() && GetIcon().IsEmpty()) SetIcon(ProgramIcon());
    if (template_) {
        if (!template_->caption.empty()) SetWindowText(template_->caption);
        MoveWindow(0, 0, template_->width, template_->height);
        CenterWindow();
        CreateControls(display);
    }
    OnInitDialog();
    return true;
}

std::int64_t CDialog::DoModal() {
    if (created_) return -1;
    modal_ = true;
    std::int64_t result = -1;
    if (Create(parent_)) {
        ShowWindow(true);
        result = modalRun_.Run();
    }
    DestroyWindow();
    modal_ = false;
    return result;
}

void CDialog::EndDialog(std::int64_t result) {
    if (modal_) {
        modalRun_.End(result);
    } else {
        ShowWindow(false);
    }
}

void CDialog::DestroyWindow() {
    if (!created_) return;
    // Children first: their display widgets sit inside this one's.
    for (platform::HWND child : std::vector<platform::HWND>(children_)) {
        if (CDialog* dialog = DialogFromHandle(child)) dialog->DestroyWindow();
    }
    children_.clear();
    OnDestroy();
    controls_.clear();  // their widgets sit inside this window's
    AttachPeer(nullptr);
    ShowWindow(false);
    created_ = false;
    if (CDialog* owner = DialogFromHandle(parent_)) owner->RemoveChild(Handle());
}

bool CDialog::OnInitDialog() {
    return true;
}

platform::LRESULT CDialog::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    if (msg == platform::WM_CLOSE) {
        OnCancel();
        return 0;
    }
    if (msg == platform::WM_COMMAND && (wParam.Int() >> 16) == platform::BN_CLICKED) {
        const std::int64_t id = wParam.Int() & 0xFFFF;
        if (id == platform::IDOK) {
            OnOK();
            return 0;
        }
        if (id == platform::IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    return MessageWindow::OnMessage(msg, wParam, lParam);
}

void CDialog::OnCancel() {
    EndDialog(platform::IDCANCEL);
}

void CDialog::OnOK() {
    EndDialog(platform::IDOK);
}

platform::ControlWindow* CDialog::GetDlgItem(int id) const {
    for (const auto& control : controls_) {
        if (control->Id() == id) return control.get();
    }
    return nullptr;
}

bool CDialog::SetDlgItemText(int id, std::string text) {
    platform::ControlWindow* control = GetDlgItem(id);
    if (!control) return false;
    control->SetWindowText(std::move(text));
    return true;
}

std::string CDialog::GetDlgItemText(int id) const {
    const platform::ControlWindow* control = GetDlgItem(id);
    return control ? control->GetWindowText() : std::string();
}

void CDialog::CreateControls(platform::Display& display) {
    for (const DialogControlTemplate& item : template_->controls) {
        auto control = std::make_unique<platform::ControlWindow>(Handle(), item.id, item.kind, item.text, item.align);
        control->MoveWindow(item.rect.x, item.rect.y, item.rect.width, item.rect.height);
        // A dialog's picture is its icon, as an icon control shows the program's.
        if (item.kind == platform::ControlKind::Picture) control->UpdateLayeredWindow(GetIcon());
        control->ShowWindow(true);
        control->AttachControlPeer(display.CreateControl(*control, *this));
        controls_.push_back(std::move(control));
    }
}

void CDialog::CenterWindow() {
    const platform::Rect area = platform::CurrentDisplay().WorkArea();
    const platform::Rect rect = GetWindowRect();
    MoveWindow(area.x + (area.width - rect.width) / 2, area.y + (area.height - rect.height) / 2, rect.width,
               rect.height);
}

platform::Rect CDialog::GetClientRect() const {
    const platform::Rect rect = GetWindowRect();
    return {0, 0, rect.width, rect.height};
}

platform::Point CDialog::ScreenOrigin() const {
    const platform::Rect rect = GetWindowRect();
    if (!IsChildWindow()) return {rect.x, rect.y};
    const platform::MessageWindow* frame = ParentFrame();
    const platform::Rect at = frame ? frame->GetWindowRect() : platform::Rect{};
    return {at.x + rect.x, at.y + rect.y};
}

void CDialog::CreateOnDisplay(platform::Display& display) {
    AttachPeer(template_ ? display.CreateDialogFrame(*this) : display.CreateToplevel(*this));
}

platform::MessageWindow* CDialog::ParentFrame() const {
    platform::MessageWindow* window = platform::WindowFromHandle(parent_);
    // A child's own parent is a child too when, say, a part sits on a page window.
    while (auto* dialog = dynamic_cast<CDialog*>(window)) {
        if (!dialog->IsChildWindow()) break;
        window = platform::WindowFromHandle(dialog->parent_);
    }
    return window;
}

void CDialog::AddChild(platform::HWND child) {
    if (std::find(children_.begin(), children_.end(), child) == children_.end()) children_.push_back(child);
}

void CDialog::RemoveChild(platform::HWND child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}
