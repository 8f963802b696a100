#pragma once
// A skinned part: a button, tab or label drawn from a PNG with per-pixel
// alpha, optionally with one line of text over it, sitting inside its owner's
// frame. It has three images (normal, pressed, hover) and does nothing by
// itself when clicked: on button-up it posts WM_PNGBTN_DOWN with its index to
// its owner, which decides what the click means. After a click it stays as
// it is, ignoring hover and leave, until the owner calls Reset or
// SetPressed. Each drawing loads its image from the file again and gives the
// part the image's size. UI thread only.

#include <string>

#include "platform/ImagePainter.h"
#include "ui/Dialog.h"

class CPngBtn : public CDialog {
public:
    CPngBtn() = default;

    // Full paths of the three images; set them before Create, which draws the normal one.
    void SetNormalImage(std::string path) { normalImage_ = std::move(path); }
    void SetPressedImage(std::string path) { pressedImage_ = std::move(path); }
    void SetHoverImage(std::string path) { hoverImage_ = std::move(path); }
    // The skin's numbered set of a part: "<stem>1.png" normal, "<stem>2.png"
    // pressed, "<stem>3.png" hover (the stem a full path without the number).
    void SetImageSet(const std::string& stem) {
        SetNormalImage(stem + "1.png");
        SetPressedImage(stem + "2.png");
        SetHoverImage(stem + "3.png");
    }

    // How the text is drawn; in effect from the next drawing.
    void SetText(std::string text) { text_ = std::move(text); }
    void SetTextColor(int red, int green, int blue);
    void SetFontSize(int points) { fontSize_ = points; }
    void SetTextWidth(int pixels) { textWidth_ = pixels; }

    void SetIndex(int index) { index_ = index; }
    int GetIndex() const { return index_; }
    // The part shows the hand cursor when this equals its own index.
    void SetHandCursorIndex(int index) { handCursorIndex_ = index; }

    // Draws the pressed image and keeps it (the selected tab).
    void SetPressed();
    // Back to the normal image and state.
    void Reset();
    bool IsPressed() const { return pressed_; }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

    // Where the text goes on the image.
    static constexpr int kTextLeft = 5;
    static constexpr int kTextTop = 3;
    static constexpr int kTextHeight = 20;

protected:
    void CreateOnDisplay(platform::Display& display) override;
    bool IsChildWindow() const override { return true; }

private:
    void DrawImageText(const std::string& path);

    int handCursorIndex_ = -1;  // no part has this index
    std::string normalImage_;
    std::string pressedImage_;
    std::string hoverImage_;
    platform::Rgb textColour_;
    std::string text_;
    int fontSize_ = 9;
    int textWidth_ = 180;
    bool pressed_ = false;
    int index_ = 0;
};
