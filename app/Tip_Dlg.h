#pragma once
// CTip_Dlg: the review preview, the small farewell window the main window
// shows while it closes. It tells the pupil on which day the next review of
// the unfamiliar-word book is due and how many words it holds. Drawn from
// "TodaywordsTip_bg.png" with its texts, it fades in over about a second,
// centred on the screen, and then shows a close part and an OK part, either
// of which closes it, as Enter and Esc then do. UI thread only.

#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/ImagePainter.h"
#include "ui/Dialog.h"
#include "ui/PngBtn.h"

class CTip_Dlg : public CDialog {
public:
    static constexpr int kImageWidth = 376;
    static constexpr int kImageHeight = 240;
    static constexpr int kWidth = 375;  // the window shows one pixel less than the image
    static constexpr int kHeight = 240;
    static constexpr unsigned kFadeTimer = 0;
    static constexpr unsigned kFadeIntervalMs = 200;
    static constexpr int kFirstAlpha = 50;
    static constexpr int kPartIndex = 6;  // both parts close the window

    CTip_Dlg();

    // Called before the modal run.
    void SetTip(std::string dayText, int count);
    const std::string& DayText() const { return m_strDay; }
    const std::string& CountText() const { return m_strCount; }

    // The window's look: the background with the six texts, 375 x 240.
    platform::Image DrawTip() const;

    // Where the count and the text after it go: the count's box widens for
    // a count of three or more digits and the text after it moves along.
    struct CountLayout {
        platform::Rect count;
        platform::Rect after;
    };
    static CountLayout LayoutCount(const std::string& count);

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

    const CPngBtn& QuitPart() const { return m_btnQuit; }
    const CPngBtn& OkPart() const { return m_btnOk; }
    // The opacities drawn so far, in order (tests look at the fade-in).
    const std::vector<int>& DrawnAlphas() const { return drawnAlphas_; }

private:
    void OnTimer();
    void Show(int alpha);
    void OnInitFace();
    void LayoutParts();
    void OnButtonDown(int index);
    void OnKeyDown(unsigned key);

    std::string m_strCount;
    std::string m_strDay;
    int m_nAlpha = kFirstAlpha;
    std::string m_strImageDir;
    CPngBtn m_btnQuit;
    CPngBtn m_btnOk;
    std::vector<int> drawnAlphas_;
};
