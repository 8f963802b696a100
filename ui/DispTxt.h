#pragma once
// CDispTxt: one block of bold text on a light ground, with the panel's left
// edge line: the plan view's caption. The text wraps at word breaks from 6
// pixels in and 5 down, and whatever falls below the control is cut off.
// UI thread only.

#include <string>

#include "ui/ColorRef.h"
#include "ui/DrawnControl.h"

class CDispTxt : public ui::DrawnControl {
public:
    static constexpr int kFontHeight = 12;  // pixels

    // Shown from the next painting on; the caller invalidates.
    void SetText(std::string text) { m_strText = std::move(text); }
    const std::string& GetText() const { return m_strText; }
    // ui::kTransparentColour leaves the ground as it is.
    void SetBkColor(ui::COLORREF colour) { m_bkColour = colour; }
    ui::COLORREF GetBkColor() const { return m_bkColour; }

    void DrawItem(platform::Image& target, const platform::Rect& rect) override;

private:
    std::string m_strText;
    ui::COLORREF m_bkColour = ui::kPlanGround;
};
