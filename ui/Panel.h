#pragma once
// CPanel: the plan view's chart, one small coloured square (a lump) per
// item: a plan day, or a word of a unit. An item has a name (its key), a
// text and a value 0 to 3 that chooses its lump; resting the mouse on a
// lump shows the item's text and what its colour means. Lumps are 11 x 11
// at a pitch of 12, left to right in rows, the first at (6, 1). Instead of
// the items the chart can show its empty picture (draw mode 1).
//
// The panel owns its items, a list that starts with a head that is never
// drawn; the plan view puts an anchor item "Root" after the head and its
// items after that. Item pointers stay valid until the item is taken out
// (AddItem after an earlier item, Clear). UI thread only.

#include <memory>
#include <optional>
#include <string>

#include "ui/DrawnControl.h"

struct tagPanelItem {
    std::string name;          // a plan day as "%Y-%m-%d", or a word code
    std::string text;          // shown in the tip (empty for plan days, the spelling for words)
    int value = 0;             // 0-3: the lump; any other value draws none
    platform::Rect rectangle;  // where the lump was last drawn, control coordinates; empty until then
    std::unique_ptr<tagPanelItem> next;

    tagPanelItem() = default;
    tagPanelItem(std::string name_, std::string text_, int value_)
        : name(std::move(name_)), text(std::move(text_)), value(value_) {}
    // Unlinks the rest one by one: a long chart must not recurse.
    ~tagPanelItem();
    tagPanelItem(const tagPanelItem&) = delete;
    tagPanelItem& operator=(const tagPanelItem&) = delete;
};

class CPanel : public ui::DrawnControl {
public:
    static constexpr int kLumpSize = 11;
    static constexpr unsigned kToolId = 1;

    // Stands for the head as the item after which AddItem adds.
    static tagPanelItem* TVI_ROOT();

    CPanel();
    ~CPanel() override;

    // A new item after `previous` (TVI_ROOT() or null: after the head);
    // whatever followed `previous` is taken out and freed. Null when
    // `previous` is not in the list. With redraw set the chart is painted again.
    tagPanelItem* AddItem(const std::string& name, const std::string& text, int value, tagPanelItem* previous,
                          bool redraw);
    // The first item of that name (from the head) takes the value; the chart is painted again.
    void SetItemValue(const std::string& name, int value);
    // The first item from start (null: the head) on with that name, or null.
    tagPanelItem* FindItem(const std::string& name, tagPanelItem* start = nullptr) const;
    // The first item from start on whose rectangle holds the point, or null.
    tagPanelItem* HitTest(platform::Point point, tagPanelItem* start = nullptr) const;
    // Frees every item and the tip; a new empty head.
    void Clear();
    // 0: the items; 1: the empty-chart picture. From the next painting on.
    void SetDrawMode(int mode) { m_nDrawMode = mode; }
    int GetDrawMode() const { return m_nDrawMode; }
    // Gives the chart its tip (replacing an earlier one); until then no tip shows.
    void EnableToolTips();
    bool HasToolTips() const { return m_bToolTip; }

    tagPanelItem* Head() const { return m_pHead.get(); }
    tagPanelItem* HoveredItem() const { return m_pHovered; }

    // The tip word of a value: "没学", "没记住" or "记住了".
    static const char* ValueWord(int value);
    // The lump's image of a value, or null (no lump).
    static const char* LumpImage(int value);

    void DrawItem(platform::Image& target, const platform::Rect& rect) override;
    void OnMouseMove(platform::Point point) override;

private:
    bool InList(const tagPanelItem* item) const;
    void DrawItems(platform::Image& target, const platform::Rect& at, tagPanelItem* first);

    int m_nLumpSize = kLumpSize;
    int m_nHOffset = 0;  // no scroll bars: the chart never scrolls
    int m_nVOffset = 0;
    platform::Rect m_clientRect;
    std::unique_ptr<tagPanelItem> m_pHead;
    tagPanelItem* m_pHovered = nullptr;
    std::string m_tipText;  // what the tip says now
    bool m_bToolTip = false;
    int m_nDrawMode = 0;
};

namespace ui {

// Where the items' lumps go, one after another: the running position of
// the chart's layout within its bounds (left + 5, top, right, bottom).
class LumpLayout {
public:
    LumpLayout(const platform::Rect& bounds, int lumpSize = CPanel::kLumpSize, int hOffset = 0, int vOffset = 0);
    // The next lump's rectangle.
    platform::Rect Next();

private:
    platform::Rect bounds_;
    int lumpSize_;
    int hOffset_;
    int vOffset_;
    int x_ = 1;
    int y_ = 1;
};

}  // namespace ui
