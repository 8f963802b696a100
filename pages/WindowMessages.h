#pragma once
// The program's own window messages, every one of them, so that no two get
// the same id: the login's, the main window's and those between the main
// window and the learning pages. The window kit's own two (WM_INITFACE,
// WM_PNGBTN_DOWN, WM_USER + 5 and + 6) are the kit's (FrameMessages.h).

#include "data/session/SessionMessages.h"
#include "platform/Param.h"

// The login page has signed the user in: the login frame ends with IDOK.
inline constexpr unsigned WM_CLOSELOGIN = platform::WM_USER + 1005;
// A page asks its frame to close (the registration page's way back to the login).
inline constexpr unsigned WM_CLOSEPAGE = platform::WM_USER + 1008;
// To the main window: end and start again with the login page.
inline constexpr unsigned WM_SWITCHUSER = platform::WM_USER + 1029;

// ---- Messages of the session's background work ----
// The session sends them to the window that asked for the work, which hands
// their ids in with its handle (kLoginMessages, kDownloadMessages).

// To the textbook choice: wParam = a word or textbook code; lParam = percent, 101 = done. Posted.
inline constexpr unsigned WM_BOOK_DOWNLOAD_PROGRESS = 0x7EA;
// To the login page: the login work has ended. Posted.
inline constexpr unsigned WM_LOGINDONE = 0x7EC;
// To the login page: the login starts. Sent.
inline constexpr unsigned WM_SHOWPIC = 0x7EE;
// To the login page: wParam = a status text. Sent.
inline constexpr unsigned WM_PROGRESSINFO = 0x7FA;
// To the login page: the service named no user. Sent.
inline constexpr unsigned WM_SHADOWCLOSE = 0x7FD;
// To the textbook choice: no textbook came, or the service does not know the guest. Posted.
inline constexpr unsigned WM_BOOK_DOWNLOAD_FAILED = 0x806;

inline constexpr LoginMessages kLoginMessages{WM_SHOWPIC, WM_PROGRESSINFO, WM_SHADOWCLOSE, WM_LOGINDONE};
inline constexpr DownloadMessages kDownloadMessages{WM_BOOK_DOWNLOAD_PROGRESS, WM_BOOK_DOWNLOAD_FAILED};

// ---- Messages between the learning pages and the main window ----

// To the main window: a word's new state. wParam = the word code, lParam = 3
// (known, answered right) or 2 (forgotten, answered wrong). Sent.
inline constexpr unsigned WM_WORD_RESULT = platform::WM_USER + 9;
// To the main window: chart this unit's plan. wParam = the unit code. Sent.
inline constexpr unsigned WM_SHOWUNITPLAN = platform::WM_USER + 10;
// To the main window: redraw the plan view's background. Posted.
inline constexpr unsigned WM_REDRAWPLAN = platform::WM_USER + 11;
// The plan view's plan link was clicked: wParam = the link's text. Sent
// by the link to the view and by the view to the main window.
inline constexpr unsigned WM_CREATEPLAN = platform::WM_USER + 8;
// To the main window: a textbook was chosen (and downloaded): wParam = its code. Sent.
inline constexpr unsigned WM_BOOKDOWNLOADED = platform::WM_USER + 1010;
// To the textbook page: show this textbook. wParam = the textbook code, empty for none.
inline constexpr unsigned WM_SET_CURRENT_BOOK = platform::WM_USER + 1007;
// To the main window: show the textbook page (the tab parts stay). Sent.
inline constexpr unsigned WM_SHOWBOOKPAGE = platform::WM_USER + 1013;
// To the main window: open the textbook choice. Posted.
inline constexpr unsigned WM_OPEN_BOOK_SELECT = platform::WM_USER + 1009;
// To the main window: a study, test or feedback window opens / has closed:
// disable / enable the main window's parts. Posted.
inline constexpr unsigned WM_DISABLE_MAIN_CONTROLS = platform::WM_USER + 1016;
inline constexpr unsigned WM_ENABLE_MAIN_CONTROLS = platform::WM_USER + 1037;
// To the textbook page: start the current unit's second study.
inline constexpr unsigned WM_START_SECOND_STUDY = platform::WM_USER + 1017;
// To the textbook page: recompute and show the current unit's counters and state.
inline constexpr unsigned WM_UPDATE_UNIT_INFO = platform::WM_USER + 1025;
// To today's review page: rebuild the list.
inline constexpr unsigned WM_REFRESH_TODAY_WORDS = platform::WM_USER + 1027;
// To the textbook page: move the unit tabs to the current unit with its mark.
inline constexpr unsigned WM_SELECT_UNIT_TAB = platform::WM_USER + 1031;
// To the textbook page: show the current unit's tips again.
inline constexpr unsigned WM_REFRESH_BOOK_TIPS = platform::WM_USER + 1038;
// Payloads that were pointers elsewhere are typed values here: a text is a
// Param text, read with Param::Text() only when Param::IsText().
// The main window posts this to itself to create its tab pages.
inline constexpr unsigned WM_CREATEPAGES = platform::WM_USER + 1019;
// To the main window: select the textbook tab and page.
inline constexpr unsigned WM_GOTOBOOKPAGE = platform::WM_USER + 1035;
// To the main window: select today's review tab and page.
inline constexpr unsigned WM_GOTOTODAYPAGE = platform::WM_USER + 1036;
