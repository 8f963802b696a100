/*
 * Lays one fixed stylesheet over the default screen's theme and gives toplevels the style class
 * its dialog rules select on. The font rule and the menu and tooltip rules match by node name, so
 * they work with no further call, while the dialog rules wait for ApplyDialogStyle.
 */
#include "platform/gtk/NativeStyle.h"

#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {
namespace {

// Body text 12 px in dialogs (their layouts were drawn for a 9 point face),
// 14 px in menus; brand blue for what moves and what is chosen.
constexpr const char* kNativeCss = R"CSS(
* { font-family: "WenQuanYi Zen Hei", "Noto Sans CJK SC", sans-serif; }
window.lexmora-dialog { background-color: #F5F7FA; color: #1F2933; font-size: 12px; }
window.lexmora-dialog label { color: #1F2933; }
window.lexmora-dialog button { font-size: 12px; padding: 0 8px; min-height: 0; }
window.lexmora-dialog progressbar trough { min-height: 12px; background-color: #FFFFFF; border: 1px solid #DDE3EA; }
window.lexmora-dialog progressbar progress { min-height: 12px; background-color: #2F6FDE; border-color: #2459B8; }
menu, .menu { font-size: 14px; background-color: #FFFFFF; color: #1F2933; }
menu menuitem { padding: 6px 18px; }
menu menuitem:hover { background-color: #2F6FDE; color: #FFFFFF; }
menu menuitem:disabled { color: #5B6B7B; }
menu separator { background-color: #DDE3EA; margin: 4px 0; min-height: 1px; }
tooltip { background-color: #1F2933; color: #FFFFFF; font-size: 12px; border-radius: 4px; }
tooltip * { color: #FFFFFF; }
)CSS";

}  // namespace

void InstallNativeStyle() {
    // Set only after the provider is in place: a call made while there is no screen changes
    // nothing, and a later one can still install the look.
    static bool installed = false;
    GdkScreen* screen = gdk_screen_get_default();
    if (installed || !screen) return;
    ObjectRef<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), kNativeCss, -1, nullptr);
    // The screen takes its own reference to the provider, so css may go out of scope here.
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installed = true;
}

// The class name must stay the one spelled in the stylesheet's window selectors, or the dialog
// falls back to the theme's colours and sizes.
void ApplyDialogStyle(GtkWidget* toplevel) {
    gtk_style_context_add_class(gtk_widget_get_style_context(toplevel), "lexmora-dialog");
}

}  // namespace platform::gtk
