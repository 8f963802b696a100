#pragma once
// The script functions the learning windows call on their pages without
// waiting for an answer. A headless test completes such a page's load with
// the ones it has not defined itself, each answering "", so that only a call
// the real page could not take is reported.

#include <initializer_list>

#include "platform/FakePage.h"

namespace testsupport {

inline constexpr std::initializer_list<const char*> kStudyPageFunctions = {
    "setDlgTitle", "setDlgTitle2",  "setDlgTitle3",    "setWordsNum",      "setNowPos",    "studyTime",
    "stopTime",    "setInfo",       "add_textbox_btn", "setCaretPosition", "removeCursor", "ShowWord",
    "HideWord",    "SetChineseRed", "SetChineseBlack", "commit2",          "commit"};

inline constexpr std::initializer_list<const char*> kTestPageFunctions = {
    "initT",         "setWordsNum", "setNowPos", "setInfo", "add_textbox_btn", "setCaretPosition",
    "setWrongCount", "goToNext",    "next"};

inline void FinishLoadWith(platform::FakePage& page, std::initializer_list<const char*> functions) {
    for (const char* name : functions) {
        if (!page.HasFunction(name)) page.DefineFunction(name, std::string());
    }
    page.FinishLoad();
}

}  // namespace testsupport
