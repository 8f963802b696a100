#pragma once
// The windows the main window shows where a page of another part of the
// program is not there yet. Each shows a page (or, for the plan view, a
// line of text) that says which window will be there, and nothing else: no
// button of theirs pretends to do the real window's work.

#include <string>

#include "pages/TabPage.h"
#include "platform/Display.h"

namespace pages {

// The pages the stand-ins show keep the names the real pages will have, so
// the main window navigates them as it will the real ones.
inline constexpr const char* kStandInLogPage = "StudyLogStandIn.htm";

// The unfamiliar-word page: the main window navigates it.
class StandInTabPage final : public TabPage {};

// Today's page, which lists no words to review, so the pupil starts on the
// textbook page, as the real page has it for an empty list.
class StandInTodayPage final : public TabPage {
public:
    bool OnInitDialog() override;
};

// Shows its page; its slot has no study-log cache.
class StandInLogPage final : public TabPage {
public:
    bool OnInitDialog() override;
};

class StandInPlanView final : public CDialog {
public:
    static constexpr const char* kText = "这里将显示学习计划的进度。";

    void SetMainWnd(platform::HWND) {}
    void MoveView(const platform::Rect&) {}
    void SetItemValue(const std::string&, std::int64_t) {}
    void ShowUnitPlan(const std::string&) {}
    void SetBackgroundBrush() {}

protected:
    void CreateOnDisplay(platform::Display& display) override;
    bool IsChildWindow() const override { return true; }
};

}  // namespace pages
