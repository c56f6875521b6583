#include "sttool/uiwx/ForeignDestroy.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace ui {

namespace {

using Reaction = std::function<void()>;

gboolean OnDestroyEvent(GtkWidget*, GdkEvent*, gpointer data) {
    (*static_cast<Reaction*>(data))();
    // Handled: GTK would otherwise destroy the widget that the toolkit object still owns.
    return TRUE;
}

void FreeReaction(gpointer data, GClosure*) { delete static_cast<Reaction*>(data); }

}  // namespace

void OnDestroyedByOthers(wxTopLevelWindow* top, std::function<void()> then) {
    g_signal_connect_data(top->GetHandle(), "destroy-event", G_CALLBACK(OnDestroyEvent), new Reaction(std::move(then)),
                          &FreeReaction, static_cast<GConnectFlags>(0));
}

}  // namespace ui
