#include "platform/gtk/NativeControlPeer.h"

#include <algorithm>

#include "platform/gtk/GObjectRef.h"
#include "platform/gtk/ImageSurface.h"
#include "platform/gtk/ToolTipQuery.h"

namespace platform::gtk {
namespace {

GtkWidget* NewWidget(const ControlWindow& control) {
    switch (control.Kind()) {
    case ControlKind::Button: return gtk_button_new_with_label("");
    case ControlKind::ProgressBar: return gtk_progress_bar_new();
    case ControlKind::Picture: return gtk_image_new();
    case ControlKind::Label: break;
    }
    GtkWidget* label = gtk_label_new("");
    const float xalign = control.Align() == TextAlign::Right    ? 1.0f
                         : control.Align() == TextAlign::Centre ? 0.5f
                                                                : 0.0f;
    gtk_label_set_xalign(GTK_LABEL(label), xalign);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);  // from the top, as a static's text
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // Its width is the control's: a long text wraps instead of widening it.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    return label;
}

// A wrapping label wants as much height as its text takes at its natural
// width, and the dialog grows to what its controls want: so the natural
// width is kept as close to the control's width as whole characters allow,
// and a text takes the lines it needs at that width, not one per character.
void FitNaturalWidth(GtkWidget* label, int width) {
    PangoContext* context = gtk_widget_get_pango_context(label);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context),
                                                          nullptr);
    const int charWidth = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                                   pango_font_metrics_get_approximate_digit_width(metrics));
    pango_font_metrics_unref(metrics);
    if (charWidth <= 0) return;
    gtk_label_set_max_width_chars(GTK_LABEL(label), std::max(1, width * PANGO_SCALE / charWidth));
}

}  // namespace

// The place holds the widget's only reference: a new widget is floating and sunk there.
NativeControlPeer::NativeControlPeer(const ControlWindow& control, HWND dialog)
    : control_(control.Handle()), kind_(control.Kind()), widget_(NewWidget(control)), place_(widget_, dialog) {
    if (kind_ == ControlKind::Button) g_signal_connect(widget_, "clicked", G_CALLBACK(OnClicked), this);
    ConnectToolTips(widget_, control_);
}

NativeControlPeer::~NativeControlPeer() {
    g_signal_handlers_disconnect_by_data(widget_, this);
}

void NativeControlPeer::TextChanged(const std::string& text) {
    switch (kind_) {
    case ControlKind::Label: gtk_label_set_text(GTK_LABEL(widget_), text.c_str()); break;
    case ControlKind::Button: gtk_button_set_label(GTK_BUTTON(widget_), text.c_str()); break;
    case ControlKind::ProgressBar:
    case ControlKind::Picture: break;
    }
}

void NativeControlPeer::GeometryChanged(const Rect& rect) {
    if (kind_ == ControlKind::Label) FitNaturalWidth(widget_, rect.width);
    place_.GeometryChanged(rect);
    rect_ = rect;
    ShowPicture();
}

void NativeControlPeer::ContentChanged(const Image& content) {
    picture_ = content;
    ShowPicture();
}

// The picture is scaled to the control's rectangle, as an icon control shows
// its icon at the size of its place.
void NativeControlPeer::ShowPicture() {
    if (kind_ != ControlKind::Picture) return;
    SurfacePtr surface = SurfaceOf(picture_);
    if (!surface || rect_.width <= 0 || rect_.height <= 0) {
        gtk_image_clear(GTK_IMAGE(widget_));
        return;
    }
    ObjectRef<GdkPixbuf> full(gdk_pixbuf_get_from_surface(surface.get(), 0, 0, picture_.Width(), picture_.Height()));
    if (!full) return;
    ObjectRef<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(full.get(), rect_.width, rect_.height, GDK_INTERP_BILINEAR));
    gtk_image_set_from_pixbuf(GTK_IMAGE(widget_), scaled.get());
}

void NativeControlPeer::ToolTipsChanged(const std::vector<ToolTip>& tips) {
    UpdateToolTips(widget_, tips);
}

void NativeControlPeer::ProgressChanged(int lower, int upper, int position) {
    if (kind_ != ControlKind::ProgressBar || upper <= lower) return;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget_), static_cast<double>(position - lower) / (upper - lower));
}

// The click may end the dialog and take this peer away: nothing of it is
// touched after the click went through the control.
void NativeControlPeer::OnClicked(GtkButton*, gpointer self) {
    auto* control = dynamic_cast<ControlWindow*>(WindowFromHandle(static_cast<NativeControlPeer*>(self)->control_));
    if (control) control->Click();
}

}  // namespace platform::gtk
