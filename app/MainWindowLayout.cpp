#include "app/MainWindowLayout.h"

#include <algorithm>

namespace app::mainwindow {
namespace {

// (left, top) - (right, bottom) as the table gives them, with the minimum
// height applied after the conversion.
platform::Rect Corners(int left, int top, int right, int bottom, int minHeight = 0) {
    return {left, top, right - left, std::max(bottom - top, minHeight)};
}

}  // namespace

PartLook LookOf(Part part) {
    switch (part) {
    case Part::Books: return {"books", kBooksIndex};
    case Part::UnWords: return {"unWords", kUnWordsIndex};
    case Part::TodayWords: return {"todayWords", kTodayWordsIndex};
    case Part::Log: return {"log", kLogIndex};
    case Part::Min: return {"min", kMinIndex};
    case Part::Quit: return {"quit", kQuitIndex};
    case Part::Menu: return {"menu", kMenuIndex};
    case Part::Logo: return {"logo1.png", kLogoIndex, true};
    case Part::Help: return {"help", kHelpIndex};
    case Part::User: return {"downloadbook_png/bg_userinfo.png", kUserIndex, false, 9, 180, 249, 240, 175};
    case Part::Status: return {"disp_statusinfo2.png", kStatusIndex, true, 9, 165, 255, 255, 255};
    case Part::Version: return {"disp_verinfo.png", kVersionIndex, false, 9, 400, 255, 255, 255};
    }
    return {};
}

platform::Rect RectOf(Part part, int W, int H) {
    switch (part) {
    case Part::Books: return Corners(200, 10, 264, 74);
    case Part::TodayWords: return Corners(284, 10, 348, 74);
    case Part::UnWords: return Corners(368, 10, 432, 74);
    case Part::Log: return Corners(452, 10, 518, 74);
    case Part::Logo: return Corners(7, 22, 163, 50, 36);
    case Part::Help: return Corners(W - 151, 0, W - 106, 20);
    case Part::Menu: return Corners(W - 100, 0, W - 75, 20);
    case Part::Min: return Corners(W - 75, 0, W - 50, 20);
    case Part::Quit: return Corners(W - 50, 0, W - 6, 20);
    case Part::User: return Corners(W - 152, 61, W - 6, 70, 18);
    case Part::Status: return Corners(10, H - 22, 175, H - 4);
    case Part::Version: return Corners(W - 240, H - 22, W - 20, H - 4);
    }
    return {};
}

platform::Point MenuPoint(int width) {
    return {width - 100, 19};
}

}  // namespace app::mainwindow
