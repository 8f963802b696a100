#include "ui/DispTxt.h"

#include "platform/ImagePainter.h"
#include "ui/SkinFolder.h"

void CDispTxt::DrawItem(platform::Image& target, const platform::Rect& rect) {
    // Clear until filled: without a background the host's look shows through.
    platform::Image canvas(rect.width, rect.height);
    if (m_bkColour != ui::kTransparentColour) {
        platform::FillRect(canvas, {0, 0, rect.width, rect.height}, ui::ArgbOf(m_bkColour));
    }
    platform::TextStyle style;
    style.pixelSize = kFontHeight;
    style.bold = true;
    style.colour = {0, 0, 0};
    style.wrap = true;
    platform::DrawTextInBox(canvas, m_strText, {6, 5, rect.width - 6, rect.height + 1}, style);
    const platform::Image edge = platform::Image::LoadPng(ui::SkinFolder() + "img/rightBg_top.png");
    platform::DrawImageScaled(canvas, edge, {0, 0, 2, rect.height});
    platform::DrawImageScaled(target, canvas, rect);
}
