#pragma once
// Where everything sits on the main window: its size, the parts with their
// images and indexes, and the rectangles of the pages, the plan view and the
// help panel, all in the main window's own coordinates. The window and the
// skin's gallery both draw from this table, so the two cannot drift apart.

#include <string>
#include <vector>

#include "platform/InputMessages.h"
#include "platform/Window.h"

namespace app::mainwindow {

inline constexpr int kWidth = 802;
inline constexpr int kHeight = 502;

// What a part posts with WM_PNGBTN_DOWN.
inline constexpr int kUserIndex = 0;  // the user line has no index of its own
inline constexpr int kBooksIndex = 1;
inline constexpr int kUnWordsIndex = 2;
inline constexpr int kTodayWordsIndex = 3;
inline constexpr int kLogIndex = 4;
inline constexpr int kMinIndex = 5;
inline constexpr int kQuitIndex = 6;
inline constexpr int kMenuIndex = 7;
inline constexpr int kLogoIndex = 9;
inline constexpr int kStatusIndex = 12;
inline constexpr int kVersionIndex = 13;
inline constexpr int kHelpIndex = 14;

enum class Part { Books, TodayWords, UnWords, Log, Logo, Help, Menu, Min, Quit, User, Status, Version };

// The twelve parts, in the order the table lists them.
inline constexpr Part kParts[] = {Part::Books, Part::TodayWords, Part::UnWords, Part::Log,
                                  Part::Logo,  Part::Help,       Part::Menu,    Part::Min,
                                  Part::Quit,  Part::User,       Part::Status,  Part::Version};

struct PartLook {
    // A base name with three images (base + "1.png" normal, "2.png" pressed,
    // "3.png" hover), or one file ending in ".png" used as normal and hover
    // image (and, for the logo, as pressed image too).
    std::string image;
    int index = 0;
    bool handCursor = false;  // the part shows the hand cursor
    // Text lines: font size in points, layout width, colour.
    int fontSize = 9;
    int textWidth = 180;
    int red = 0;
    int green = 0;
    int blue = 0;
};

PartLook LookOf(Part part);

// The part's rectangle in a main window of the given size; the logo and the
// user line keep their raised minimum heights (36 and 18 pixels).
platform::Rect RectOf(Part part, int width = kWidth, int height = kHeight);

// The four tab pages share one rectangle.
inline constexpr platform::Rect kPageRect{6, 85, 584, 388};          // (6, 85) - (590, 473)
inline constexpr platform::Rect kPlanViewRect{590, 85, 202, 198};    // (590, 85) - (792, 283)
inline constexpr platform::Rect kHelpPanelRect{590, 283, 202, 190};  // (590, 283) - (792, 473)

// Where the menu opens, in client coordinates: (W-100, 19).
platform::Point MenuPoint(int width = kWidth);

}  // namespace app::mainwindow
