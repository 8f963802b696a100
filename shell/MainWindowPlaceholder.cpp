/*
 * Paints a fixed frame with a greeting and a line on how the user signed in, then adds a close
 * part. Everything is drawn once, from theApp.m_info, so the identity must be set before the
 * dialog opens. OnInitDialog draws and centres the frame and posts WM_INITFACE; OnMessage answers
 * that by creating the part.
 */
#include "shell/MainWindowPlaceholder.h"

#include "platform/Image.h"
#include "platform/ImagePainter.h"
#include "platform/UiLoop.h"
#include "shell/LexmoraApp.h"
#include "shell/WindowMessages.h"

namespace {

constexpr int kBand = 34;  // the title band, as on the login frame
constexpr std::uint32_t kBrand = 0xFF2F6FDE;
constexpr std::uint32_t kGround = 0xFFF5F7FA;
constexpr std::uint32_t kLine = 0xFFDDE3EA;
constexpr platform::Rgb kText{0x1F, 0x29, 0x33};
constexpr platform::Rgb kSecondary{0x5B, 0x6B, 0x7B};

platform::TextStyle Style(int points, platform::Rgb colour) {
    platform::TextStyle style;
    style.pointSize = points;
    style.colour = colour;
    return style;
}

}  // namespace

CMainWindowPlaceholder::CMainWindowPlaceholder() : CCommonDlg(0, "Quorvel") {}

// The guest is tested first, because a guest record has the nickname "guest" and would otherwise
// be greeted by it. A user without a nickname is greeted by the user name.
std::string CMainWindowPlaceholder::Greeting(const PrivateInfo& info) {
    if (info.IsGuest()) return "欢迎你，游客！";
    const std::string name = info.nickname.empty() ? info.user : info.nickname;
    return "欢迎你，" + name + "！";
}

bool CMainWindowPlaceholder::OnInitDialog() {
    CCommonDlg::OnInitDialog();
    Draw();
    // Has to follow Draw, which moves the frame to 0, 0.
    CenterWindow();
    platform::PostMessage(Handle(), WM_INITFACE);
    return true;
}

void CMainWindowPlaceholder::Draw() {
    platform::Image canvas(kWidth, kHeight);
    platform::FillRect(canvas, {0, 0, kWidth, kHeight}, kLine);
    // Inset by one pixel on each side, so the fill before it remains as a border; the band drawn
    // next covers that border along the top 34 rows.
    platform::FillRect(canvas, {1, 1, kWidth - 2, kHeight - 2}, kGround);
    platform::FillRect(canvas, {0, 0, kWidth, kBand}, kBrand);
    platform::TextStyle title = Style(11, {255, 255, 255});
    title.wrap = false;
    platform::DrawTextInBox(canvas, "Quorvel", {14, 8, 200, 22}, title);

    const PrivateInfo& info = theApp.m_info;
    platform::DrawTextInBox(canvas, Greeting(info), {32, 70, kWidth - 64, 30}, Style(14, kText));
    // Guest comes before offline here, since a guest record can carry the offline mark as well.
    const std::string how = info.IsGuest()    ? "你正以游客身份使用。"
                            : info.IsOffline() ? "服务器暂时连不上，你已离线登录。"
                                               : "你已经登录。";
    platform::DrawTextInBox(canvas, how, {32, 112, kWidth - 64, 24}, Style(10, kText));
    platform::DrawTextInBox(canvas,
                            "主窗口还在建设中：以后背单词、复习生词和学习计划都会在这个窗口里打开。"
                            "关闭这个窗口就退出程序。",
                            {32, 150, kWidth - 64, 80}, Style(10, kSecondary));
    // Gives the canvas away, so all drawing must be done by now.
    UpdateLayeredWindow(std::move(canvas));
    MoveWindow(0, 0, kWidth, kHeight);
}

void CMainWindowPlaceholder::OnInitFace() {
    const std::string img = GetImageFolder();
    closePart_.SetNormalImage(img + "login_quit1.png");
    closePart_.SetPressedImage(img + "login_quit2.png");
    closePart_.SetHoverImage(img + "login_quit3.png");
    closePart_.SetIndex(kClosePart);
    closePart_.Create(Handle());
    // Read after Create, when the part has a window to measure; its size is kept and only its
    // place is set, at x = 480 - 50 = 430.
    const platform::Rect size = closePart_.GetWindowRect();
    closePart_.MoveWindow(kWidth - 50, 0, size.width, size.height);
    closePart_.ShowWindow(true);
}

platform::LRESULT CMainWindowPlaceholder::OnMessage(unsigned msg, const platform::Param& wParam,
                                                     const platform::Param& lParam) {
    if (msg == WM_INITFACE) {
        OnInitFace();
        return 0;
    }
    // Puts the part back to its normal look but does not use up the message, which still goes on
    // to CCommonDlg.
    if (msg == WM_PNGBTN_DOWN) closePart_.Reset();
    return CCommonDlg::OnMessage(msg, wParam, lParam);
}
