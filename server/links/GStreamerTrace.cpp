#include "server/links/GStreamerTrace.h"

#include <gst/gst.h>

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "common/log/CTraceThrottle.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {
namespace {

// Whether object lies inside a quiet pipeline. The parents are read without
// their locks: a line may be logged while one is held, and the elements of a
// pull keep their parents while they run.
bool InQuietPipeline(GObject* object) {
  constexpr int kMaxDepth = 16;
  GstObject* at = object != nullptr && GST_IS_OBJECT(object) ? GST_OBJECT_CAST(object) : nullptr;
  for (int depth = 0; at != nullptr && depth < kMaxDepth; ++depth) {
    if (GST_IS_PIPELINE(at) && g_strcmp0(GST_OBJECT_NAME(at), kQuietPipelineName) == 0) return true;
    at = GST_OBJECT_PARENT(at);
  }
  return false;
}

// Whether the line of a place in GStreamer (its file and line) is due: each
// place's first line at once, then one a kPlaceIntervalMs with how many came.
// A viewer's session met the same few places every time (some 20 lines a
// session) and they say nothing new after the first. Errors are not
// throttled: one generic place reports every camera's failure, each worth
// its line.
bool PlaceDue(const gchar* file, gint line, std::uint32_t& times) {
  static std::mutex lock;
  static std::map<std::pair<const void*, gint>, CTraceThrottle> places;  // file names are static texts
  std::lock_guard<std::mutex> hold(lock);
  auto [place, added] = places.try_emplace({file, line}, kPlaceIntervalMs);
  return place->second.Note(TickCount32(), times);
}

void ToTrace(GstDebugCategory* category, GstDebugLevel level, const gchar* file, const gchar*, gint line,
             GObject* object, GstDebugMessage* message, gpointer) {
  // The RTSP connections' own errors (a refused connect, a peer gone) name
  // no object; the pull or the server that met them traces what it means.
  if (level > GST_LEVEL_WARNING || InQuietPipeline(object) ||
      (file != nullptr && g_str_has_suffix(file, "gstrtspconnection.c"))) {
    return;
  }
  std::uint32_t times = 1;
  if (level != GST_LEVEL_ERROR && !PlaceDue(file, line, times)) return;
  const gchar* text = gst_debug_message_get(message);
  const std::string_view padded = gst_debug_level_get_name(level);  // "WARN   "
  const std::string_view name = padded.substr(0, padded.find(' '));
  const std::string more = times > 1 ? "; " + std::to_string(times) + " lines of this place since its last" : "";
  TracePrint("GStreamer %.*s: %s (%s, %s:%d%s)", static_cast<int>(name.size()), name.data(),
             text != nullptr ? text : "", gst_debug_category_get_name(category), file != nullptr ? file : "", line,
             more.c_str());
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
