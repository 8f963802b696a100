/*
 * Shows a modal GTK dialog and holds the caller in a nested UI loop until a response arrives. The
 * request's flags choose icon and buttons, and the button ids serve as GTK response ids, so a
 * response can be returned as the answer unchanged. The response handler reports through a record
 * on the caller's stack, which is why it is disconnected before the call returns.
 */
#include "platform/gtk/GtkMessageBox.h"

#include <gtk/gtk.h>

#include "platform/UiLoop.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {
namespace {

GtkMessageType TypeOf(unsigned flags) {
    switch (flags & 0xF0) {
    case MB_ICONERROR: return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION: return GTK_MESSAGE_QUESTION;
    case MB_ICONWARNING: return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
    }
}

// The buttons, and the answer when the box is closed without one.
int AddButtons(GtkDialog* dialog, unsigned flags) {
    // The low four bits choose the buttons, apart from the icon bits: 0x24 in Win32 values is 0x4
    // (Yes/No) with icon 0x20.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        gtk_dialog_add_button(dialog, "取消", IDCANCEL);
        gtk_dialog_add_button(dialog, "确定", IDOK);
        gtk_dialog_set_default_response(dialog, IDOK);
        return IDCANCEL;
    case MB_YESNOCANCEL:
        gtk_dialog_add_button(dialog, "取消", IDCANCEL);
        gtk_dialog_add_button(dialog, "否", IDNO);
        gtk_dialog_add_button(dialog, "是", IDYES);
        gtk_dialog_set_default_response(dialog, IDYES);
        return IDCANCEL;
    case MB_YESNO:
        gtk_dialog_add_button(dialog, "否", IDNO);
        gtk_dialog_add_button(dialog, "是", IDYES);
        gtk_dialog_set_default_response(dialog, IDYES);
        return IDNO;
    default:
        gtk_dialog_add_button(dialog, "确定", IDOK);
        gtk_dialog_set_default_response(dialog, IDOK);
        return IDOK;
    }
}

struct Answer {
    int value = 0;
    bool given = false;
};

void OnResponse(GtkDialog*, gint response, gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    answer->value = response;
    answer->given = true;
    // The waiting loop tests its condition again once woken, and so sees the answer.
    if (auto loop = UiLoop::Active()) loop->Wake();
}

// The program's window the pupil is at: the active one, else the last shown
// of its visible frames and dialogs; null when none is on the screen.
GtkWindow* WindowToCentreOn() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* chosen = nullptr;
    for (GList* item = toplevels; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL) continue;  // menus, tips
        // The new message box is in this list too, but it is not mapped yet, so it cannot be
        // chosen as its own parent.
        if (!gtk_widget_get_mapped(GTK_WIDGET(window))) continue;
        if (gtk_window_is_active(window)) {
            chosen = window;
            break;
        }
        if (!chosen) chosen = window;
    }
    // Frees the list alone; the windows in it belong to GTK.
    g_list_free(toplevels);
    return chosen;
}

}  // namespace

int GtkMessageBox::Show(const MessageBoxRequest& request) {
    // GTK owns a toplevel's first reference, so Share takes another, which keeps the pointer valid
    // even past gtk_widget_destroy. The text goes through "%s" so that a percent sign in it is
    // shown as typed.
    auto dialog = ObjectRef<GtkWidget>::Share(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, TypeOf(request.flags),
                                                                     GTK_BUTTONS_NONE, "%s", request.text.c_str()));
    gtk_window_set_title(GTK_WINDOW(dialog.get()), request.caption.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog.get()), TRUE);
    // Over the window it speaks of, not wherever the display puts a window of no one's.
    if (GtkWindow* owner = WindowToCentreOn()) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog.get()), owner);
        gtk_window_set_position(GTK_WINDOW(dialog.get()), GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(GTK_WINDOW(dialog.get()), GTK_WIN_POS_CENTER);
    }
    const int closed = AddButtons(GTK_DIALOG(dialog.get()), request.flags);
    Answer answer;
    g_signal_connect(dialog.get(), "response", G_CALLBACK(OnResponse), &answer);
    gtk_widget_show_all(dialog.get());
    UiLoop::Current().RunUntil([&] { return answer.given; });
    g_signal_handlers_disconnect_by_data(dialog.get(), &answer);
    gtk_widget_destroy(dialog.get());
    // GTK's own responses are negative: closing a Yes/No box from its title bar gives
    // GTK_RESPONSE_DELETE_EVENT (-4), and the caller gets IDNO.
    if (!answer.given || answer.value < 0) return closed;  // closed, or the loop ended first
    return answer.value;
}

}  // namespace platform::gtk
