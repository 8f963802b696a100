#include "ui/Panel.h"

#include "platform/ImagePainter.h"
#include "ui/ColorRef.h"
#include "ui/SkinFolder.h"

namespace {

constexpr const char* kEmptyChart = "noColorLump.png";
constexpr const char* kLeftEdge = "rightBg_top.png";
constexpr const char* kBottomEdge = "rihtBg_botom.png";  // the skin spells it so
constexpr int kPitch = 12;                               // a lump and the gap after it
constexpr int kBoundsInset = 5;                          // the lumps keep clear of the left edge

platform::Image SkinImage(const char* name) {
    return platform::Image::LoadPng(ui::SkinFolder() + "img/" + name);
}

}  // namespace

tagPanelItem::~tagPanelItem() {
    std::unique_ptr<tagPanelItem> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

namespace ui {

LumpLayout::LumpLayout(const platform::Rect& bounds, int lumpSize, int hOffset, int vOffset)
    : bounds_(bounds), lumpSize_(lumpSize), hOffset_(hOffset), vOffset_(vOffset) {}

// A lump that would come too close to the right edge starts the next row.
platform::Rect LumpLayout::Next() {
    const int right = bounds_.x + bounds_.width;
    if (x_ > right - 16) {
        const int left = bounds_.x + 1;
        const int top = y_ + vOffset_ + kPitch;
        x_ = CPanel::kLumpSize + 2;
        y_ = top;
        return {left, top, CPanel::kLumpSize, CPanel::kLumpSize};
    }
    const int left = x_ + hOffset_ + bounds_.x;
    x_ += kPitch;
    return {left, y_, CPanel::kLumpSize, lumpSize_};
}

}  // namespace ui

tagPanelItem* CPanel::TVI_ROOT() {
    static tagPanelItem marker;
    return &marker;
}

CPanel::CPanel() : m_pHead(std::make_unique<tagPanelItem>()) {}

CPanel::~CPanel() = default;

const char* CPanel::ValueWord(int value) {
    switch (value) {
    case 2: return "没记住";
    case 3: return "记住了";
    default: return "没学";  // 0, 1 and values that draw no lump
    }
}

const char* CPanel::LumpImage(int value) {
    switch (value) {
    case 0: return "blue.png";
    case 1: return "yellow.png";
    case 2: return "red.png";
    case 3: return "green.png";
    default: return nullptr;
    }
}

bool CPanel::InList(const tagPanelItem* item) const {
    for (const tagPanelItem* it = m_pHead.get(); it; it = it->next.get()) {
        if (it == item) return true;
    }
    return false;
}

tagPanelItem* CPanel::AddItem(const std::string& name, const std::string& text, int value, tagPanelItem* previous,
                              bool redraw) {
    if (!previous || previous == TVI_ROOT()) previous = m_pHead.get();
    if (!InList(previous)) return nullptr;
    // Whatever followed goes, and with it the item under the mouse if it was among them.
    std::unique_ptr<tagPanelItem> dropped = std::move(previous->next);
    for (const tagPanelItem* it = dropped.get(); it; it = it->next.get()) {
        if (it == m_pHovered) m_pHovered = nullptr;
    }
    dropped.reset();
    previous->next = std::make_unique<tagPanelItem>(name, text, value);
    if (redraw) Invalidate();
    return previous->next.get();
}

// An empty name stands for none (the head's is empty too).
void CPanel::SetItemValue(const std::string& name, int value) {
    if (name.empty()) return;
    if (tagPanelItem* item = FindItem(name)) {
        item->value = value;
        Invalidate();
    }
}

tagPanelItem* CPanel::FindItem(const std::string& name, tagPanelItem* start) const {
    for (tagPanelItem* it = start ? start : m_pHead.get(); it; it = it->next.get()) {
        if (it->name == name) return it;
    }
    return nullptr;
}

tagPanelItem* CPanel::HitTest(platform::Point point, tagPanelItem* start) const {
    for (tagPanelItem* it = start ? start : m_pHead.get(); it; it = it->next.get()) {
        if (ui::Contains(it->rectangle, point)) return it;
    }
    return nullptr;
}

void CPanel::Clear() {
    m_pHovered = nullptr;
    m_tipText.clear();
    m_pHead = std::make_unique<tagPanelItem>();
    if (m_bToolTip) RemoveToolTip(kToolId);
    m_bToolTip = false;
}

void CPanel::EnableToolTips() {
    if (m_bToolTip) RemoveToolTip(kToolId);
    m_pHovered = nullptr;
    m_tipText.clear();
    m_bToolTip = true;
}

// Drawn whole into an image of the control's size, so nothing reaches
// beyond the control, then copied into the host's look.
void CPanel::DrawItem(platform::Image& target, const platform::Rect& rect) {
    m_clientRect = {0, 0, rect.width, rect.height};
    platform::Image canvas(rect.width, rect.height);
    platform::FillRect(canvas, m_clientRect, ui::ArgbOf(ui::kPlanGround));
    if (m_nDrawMode != 0) {
        platform::DrawImageScaled(canvas, SkinImage(kEmptyChart), m_clientRect);
    } else if (m_pHead->next) {
        DrawItems(canvas, m_clientRect, m_pHead->next->next.get());
    }
    platform::DrawImageScaled(canvas, SkinImage(kLeftEdge), {0, 0, 2, rect.height});
    platform::DrawImageScaled(canvas, SkinImage(kBottomEdge), {1, rect.height - 2, rect.width, 2});
    platform::DrawImageScaled(target, canvas, rect);
}

void CPanel::DrawItems(platform::Image& target, const platform::Rect& at, tagPanelItem* first) {
    platform::Image lumps[4];
    for (int value = 0; value < 4; ++value) lumps[value] = SkinImage(LumpImage(value));
    ui::LumpLayout layout({at.x + kBoundsInset, at.y, at.width - kBoundsInset, at.height}, m_nLumpSize, m_nHOffset,
                          m_nVOffset);
    for (tagPanelItem* item = first; item; item = item->next.get()) {
        item->rectangle = layout.Next();
        if (item->value >= 0 && item->value < 4) {
            platform::DrawImageScaled(target, lumps[item->value],
                                      {item->rectangle.x, item->rectangle.y, kLumpSize, kLumpSize});
        }
    }
}

// The tip follows the lump under the mouse; between lumps the last one stays
// where it was, so no tip shows there.
void CPanel::OnMouseMove(platform::Point point) {
    if (!m_pHead->next) return;
    tagPanelItem* hovered = HitTest(point, m_pHead->next.get());
    if (!hovered) return;
    std::string tip = hovered->text + " " + ValueWord(hovered->value);
    if (hovered == m_pHovered && tip == m_tipText) return;
    m_pHovered = hovered;
    m_tipText = std::move(tip);
    if (m_bToolTip) SetToolTip(kToolId, m_tipText, hovered->rectangle);
}
