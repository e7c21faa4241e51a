#include "tools/skinart/ArtCairo.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace orun::skinart {

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb Lighter(Rgb c, double t) { return Mix(c, Rgb{1, 1, 1}, t); }

void SetColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
  const double r = std::min({radius, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void FillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(pattern, 0, top.r, top.g, top.b, alpha);
  cairo_pattern_add_color_stop_rgba(pattern, 1, bottom.r, bottom.g, bottom.b, alpha);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void DrawLettering(cairo_t* cr, const char* text, bool bold, double px, double x, double y, double w, double h,
                   TextAlign align, Rgb colour, double alpha) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // Fixed rendering options, so the bytes do not depend on the desktop's settings.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  PangoContext* context = pango_layout_get_context(layout);
  pango_cairo_context_set_font_options(context, options);
  pango_cairo_context_set_resolution(context, 96);
  pango_layout_context_changed(layout);
  cairo_font_options_destroy(options);

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "Liberation Sans");
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text, -1);

  int textW = 0;
  int textH = 0;
  pango_layout_get_pixel_size(layout, &textW, &textH);
  const double left = align == TextAlign::Centre ? x + (w - textW) / 2 : x;
  cairo_move_to(cr, left, y + (h - textH) / 2);
  SetColour(cr, colour, alpha);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

void ReleaseFontCaches() {
#if !defined(__SANITIZE_THREAD__)
  // Only a leak checker needs the caches gone. pango hands its font map's
  // mutex from its fontconfig thread to the one that releases the map, which
  // ThreadSanitizer reports inside the uninstrumented libraries.
  pango_cairo_font_map_set_default(nullptr);
  cairo_debug_reset_static_data();
  FcFini();
#endif
}

}  // namespace orun::skinart

#if defined(__SANITIZE_THREAD__)
// pango starts fontconfig on a thread of its own; fontconfig synchronises with
// atomics that ThreadSanitizer cannot see in an uninstrumented library. This
// file is linked wherever pango draws, so the suppression comes with it.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libfontconfig.so.1\n"; }
#endif
