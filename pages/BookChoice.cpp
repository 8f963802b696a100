/*
 * Runs the textbook choice frame over the given rectangle and passes its modal result on
 * unchanged.
 */
#include "pages/BookChoice.h"

#include "pages/DownLoadBook_Dlg.h"

namespace pages {

std::int64_t RunBookChoice(const platform::Rect& pageRect, platform::HWND owner) {
    CDownLoadBook_Dlg frame(owner);
    // The frame takes edges, not a size: x 100 and width 800 give right 900.
    frame.SetFrameRect(pageRect.x, pageRect.y, pageRect.x + pageRect.width, pageRect.y + pageRect.height);
    frame.SetOwnerWnd(owner);
    return frame.DoModal();
}

}  // namespace pages
