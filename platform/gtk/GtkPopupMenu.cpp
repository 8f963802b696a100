#include "platform/gtk/GtkPopupMenu.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/UiLoop.h"
#include "platform/gtk/ChildHost.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {
namespace {

struct MenuRun {
    std::optional<unsigned> chosen;
    bool closed = false;
};

void OnActivate(GtkMenuItem* item, gpointer data) {
    auto* run = static_cast<MenuRun*>(data);
    run->chosen = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "lexmora-command"));
}

// An item's activation comes in the same dispatch as the menu's closing,
// so the run looks at both only after it.
void OnDeactivate(GtkMenuShell*, gpointer data) {
    static_cast<MenuRun*>(data)->closed = true;
    if (auto loop = UiLoop::Active()) loop->Wake();
}

// "&" marks the access key ("&&" is an "&"); the toolkit marks it with "_".
std::string MnemonicText(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            result += "__";
        } else if (text[i] == '&' && i + 1 < text.size()) {
            result += text[i + 1] == '&' ? '&' : '_';
            if (text[i + 1] == '&') ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

GtkWidget* NewItem(const MenuItem& item, MenuRun& run) {
    if (item.separator) return gtk_separator_menu_item_new();
    GtkWidget* widget = gtk_menu_item_new_with_mnemonic(MnemonicText(item.text).c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    g_object_set_data(G_OBJECT(widget), "lexmora-command", GUINT_TO_POINTER(item.id));
    g_signal_connect(widget, "activate", G_CALLBACK(OnActivate), &run);
    return widget;
}

GdkGravity MenuAnchor(unsigned flags) {
    if (flags & TPM_CENTERALIGN) return GDK_GRAVITY_NORTH;
    if (flags & TPM_RIGHTALIGN) return GDK_GRAVITY_NORTH_EAST;
    return GDK_GRAVITY_NORTH_WEST;
}

struct EventDeleter {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using EventPtr = std::unique_ptr<GdkEvent, EventDeleter>;

// The event that opens the menu: the one being handled, or, for a menu shown
// from a posted message, a press of the pointer now, so the menu can take
// the mouse and the keyboard.
EventPtr TriggerEvent(GdkWindow* anchor) {
    if (GdkEvent* current = gtk_get_current_event()) return EventPtr(current);
    EventPtr press(gdk_event_new(GDK_BUTTON_PRESS));
    press->button.window = GDK_WINDOW(g_object_ref(anchor));
    press->button.time = GDK_CURRENT_TIME;
    press->button.button = GDK_BUTTON_PRIMARY;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(anchor));
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_event_set_device(press.get(), pointer);
    return press;
}

}  // namespace

std::optional<unsigned> GtkPopupMenu::Track(const PopupMenuRequest& request) {
    MenuRun run;
    ObjectRef<GtkWidget> menu(gtk_menu_new());
    for (const MenuItem& item : request.items) {
        GtkWidget* widget = NewItem(item, run);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), widget);
        gtk_widget_show(widget);
    }
    g_signal_connect(menu.get(), "deactivate", G_CALLBACK(OnDeactivate), &run);

    // The point is on the screen; the menu is placed against the owner's
    // window where there is one, else against the screen itself.
    GtkWindow* owner = ToplevelHost::Of(request.owner);
    GdkWindow* anchor = owner ? gtk_widget_get_window(GTK_WIDGET(owner)) : nullptr;
    if (!anchor) anchor = gdk_screen_get_root_window(gdk_screen_get_default());
    gint originX = 0;
    gint originY = 0;
    gdk_window_get_origin(anchor, &originX, &originY);
    if (owner) gtk_menu_set_screen(GTK_MENU(menu.get()), gtk_window_get_screen(owner));
    GdkRectangle at{request.at.x - originX, request.at.y - originY, 1, 1};
    EventPtr trigger = TriggerEvent(anchor);
    gtk_menu_popup_at_rect(GTK_MENU(menu.get()), anchor, &at, GDK_GRAVITY_NORTH_WEST, MenuAnchor(request.flags),
                           trigger.get());
    if (gtk_widget_get_visible(menu.get())) {
        UiLoop::Current().RunUntil([&] { return run.closed; });
    }
    g_signal_handlers_disconnect_by_data(menu.get(), &run);
    gtk_widget_destroy(menu.get());
    return run.chosen;
}

}  // namespace platform::gtk
