// The yardstick of the login start benchmark: the least a program can do to
// show a page in WebKitGTK. A borderless window of the login page's size at
// its place on the screen, one web view, the page given as the argument; no
// bridge, no skin, no service. Runs until it is killed.
//
// (Benchmark code: it talks to GTK and WebKit directly, which the program's
// own code leaves to platform/gtk.)

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(window), 6, 34);
    gtk_window_set_default_size(GTK_WINDOW(window), 370, 250);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
