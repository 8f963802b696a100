#pragma once
// A skinned part on the display: a drawing area inside its frame that shows
// the part's layered content and turns the mouse into the part's messages.
// Only pixels that are not fully transparent take the mouse; the others let
// it through to the frame. A button release reaches the part only over such
// a pixel of its own, as a release outside a window never reaches it.
// Resting on the part for a moment gives WM_MOUSEHOVER. UI thread only.

#include <gtk/gtk.h>

#include "platform/Image.h"
#include "platform/gtk/ChildPeer.h"

namespace platform::gtk {

class PartPeer final : public ChildPeer {
public:
    PartPeer(HWND window, HWND frame);
    ~PartPeer() override;

    void ContentChanged(const Image& content) override;
    void CursorChanged(Cursor cursor) override;
    void ToolTipsChanged(const std::vector<ToolTip>& tips) override;

private:
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static gboolean OnEnter(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
    static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
    static gboolean OnPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnHoverTimeout(gpointer self);
    static void OnRealize(GtkWidget* widget, gpointer self);

    bool IsOpaqueAt(double x, double y) const;
    void Send(unsigned msg, double x, double y);
    void RestartHoverTimer();
    void StopHoverTimer();
    void ApplyCursor();

    HWND window_;
    Image content_;
    Cursor cursor_ = Cursor::Default;
    bool inside_ = false;
    guint hoverTimer_ = 0;
};

}  // namespace platform::gtk
