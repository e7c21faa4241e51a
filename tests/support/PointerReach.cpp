#include "tests/support/PointerReach.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace orun::test {

void MovePointer(int x, int y) {
  // The toolkit's own connection: the move is done before any question it
  // asks the server next.
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
}

bool PointerReaches(void* widget, int x, int y, std::string& over) {
  MovePointer(x, y);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  // The server's window under the pointer, then the part of it (the
  // toolkit draws controls as parts of one window) that takes input there.
  GdkWindow* at = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
  if (at == nullptr) {
    over = "no window of this program";
    return false;
  }
  gpointer owner = nullptr;
  gdk_window_get_user_data(at, &owner);
  if (owner == nullptr || !GTK_IS_WIDGET(owner)) {
    over = "a window no widget owns";
    return false;
  }
  auto* found = GTK_WIDGET(owner);
  auto* control = static_cast<GtkWidget*>(widget);
  if (found == control || gtk_widget_is_ancestor(found, control)) return true;
  over = G_OBJECT_TYPE_NAME(found);
  return false;
}

}  // namespace orun::test
