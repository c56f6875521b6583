/*
 * Finds GTK's open pop-up menus by walking the toplevel windows, since a popped-up menu is the
 * child of a popup window of its own; one function answers such menus, the other only looks.
 */
#include "ScreenMenus.h"

#include <gtk/gtk.h>

void ChooseMenuItem(const std::string& label, std::vector<std::string>* seen) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (child == nullptr || !GTK_IS_MENU(child) || !gtk_widget_get_visible(child)) continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        GtkWidget* chosen = nullptr;
        for (GList* i = items; i != nullptr; i = i->next) {
            const gchar* text = gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
            // An item without a label adds an empty string, so *seen gains one entry per item;
            // among duplicate labels the last one is chosen.
            seen->push_back(text != nullptr ? text : "");
            if (seen->back() == label) chosen = GTK_WIDGET(i->data);
        }
        g_list_free(items);
        // TRUE closes the menu after the item is activated, so both branches end it.
        if (chosen != nullptr) gtk_menu_shell_activate_item(GTK_MENU_SHELL(child), chosen, TRUE);
        else gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
    }
    g_list_free(windows);
}

bool IsPopupMenuShown() {
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(child)) shown = true;
    }
    g_list_free(windows);
    return shown;
}
