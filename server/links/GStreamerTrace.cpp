#include "server/links/GStreamerTrace.h"

#include <gst/gst.h>

#include <mutex>
#include <string_view>

#include "common/log/Trace.h"

namespace orun {
namespace {

void ToTrace(GstDebugCategory* category, GstDebugLevel level, const gchar* file, const gchar*, gint line,
             GObject*, GstDebugMessage* message, gpointer) {
  if (level > GST_LEVEL_WARNING) return;
  const gchar* text = gst_debug_message_get(message);
  const std::string_view padded = gst_debug_level_get_name(level);  // "WARN   "
  const std::string_view name = padded.substr(0, padded.find(' '));
  TracePrint("GStreamer %.*s: %s (%s, %s:%d)", static_cast<int>(name.size()), name.data(), text != nullptr ? text : "",
             gst_debug_category_get_name(category), file != nullptr ? file : "", line);
}

}  // namespace

void TraceGStreamerWarnings() {
  static std::once_flag once;
  std::call_once(once, [] {
    gst_debug_add_log_function(ToTrace, nullptr, nullptr);
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_set_active(TRUE);
    if (gst_debug_get_default_threshold() < GST_LEVEL_WARNING) gst_debug_set_default_threshold(GST_LEVEL_WARNING);
  });
}

}  // namespace orun
