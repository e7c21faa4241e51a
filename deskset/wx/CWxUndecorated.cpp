/*
 * Reads GTK's own decorated flag; without a GTK window the answer is false.
 */
#include "deskset/wx/CWxUndecorated.h"

#include <gtk/gtk.h>

namespace orun {

bool IsUndecorated(wxTopLevelWindow& window) {
  GtkWidget* widget = window.GetHandle();
  return widget != nullptr && GTK_IS_WINDOW(widget) && !gtk_window_get_decorated(GTK_WINDOW(widget));
}

}  // namespace orun
