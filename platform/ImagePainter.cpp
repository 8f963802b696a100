#include "platform/ImagePainter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace platform {
namespace {

// One deleter for four kinds of handle: the pointer's type picks the overload. A PangoLayout is a
// GObject, so it gives up a reference instead of being freed directly.
struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
template <typename T>
using Owned = std::unique_ptr<T, CairoDeleter>;

// A cairo surface over the image's own pixels; valid while the image is not resized.
Owned<cairo_surface_t> SurfaceOver(const Image& image) {
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.Pixels()));
    return Owned<cairo_surface_t>(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.Width(),
                                                                      image.Height(), image.StrideBytes()));
}

// Families tried in order for each character: the skin's font, then CJK
// fonts a Linux system has in its place, then any sans font.
std::string FamilyList(const std::string& family) {
    return family + ",SimSun,WenQuanYi Zen Hei,Noto Sans CJK SC,Noto Sans SC,Droid Sans Fallback,sans";
}

constexpr double kScreenDpi = 96.0;

// The text laid out in the style on cr, one paragraph per line, unwrapped.
Owned<PangoLayout> LayoutFor(cairo_t* cr, const std::string& text, const TextStyle& style) {
    Owned<PangoLayout> layout(pango_cairo_create_layout(cr));
    // Point sizes become pixels at this resolution: 9 points are 9 * 96 / 72 = 12 pixels. The
    // layout must be told that its context changed, or it could keep results from the old
    // resolution.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout.get()), kScreenDpi);
    pango_layout_context_changed(layout.get());
    Owned<PangoFontDescription> font(pango_font_description_from_string(""));
    pango_font_description_set_family(font.get(), FamilyList(style.family).c_str());
    // An absolute size is in device units and ignores the resolution; zero or a negative pixelSize
    // selects points.
    if (style.pixelSize > 0) {
        pango_font_description_set_absolute_size(font.get(), style.pixelSize * PANGO_SCALE);
    } else {
        pango_font_description_set_size(font.get(), style.pointSize * PANGO_SCALE);
    }
    pango_font_description_set_weight(font.get(), style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), font.get());
    if (style.underline) {
        // The list takes over the attribute, and the layout holds its own reference to the list,
        // so only the list is released here. The attribute has no range set and covers the whole
        // text.
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout.get(), attributes);
        pango_attr_list_unref(attributes);
    }
    // Pango takes the length in bytes, not characters: "宋体" counts 6.
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    return layout;
}

}  // namespace

void FillRect(Image& target, const Rect& rect, std::uint32_t argb) {
    if (target.IsEmpty()) return;
    auto surface = SurfaceOver(target);
    Owned<cairo_t> cr(cairo_create(surface.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr.get(), ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
    cairo_rectangle(cr.get(), rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr.get());
    cairo_surface_flush(surface.get());
}

void DrawImageScaled(Image& target, const Image& source, const Rect& dest) {
    if (target.IsEmpty() || source.IsEmpty() || dest.width <= 0 || dest.height <= 0) return;
    auto surface = SurfaceOver(target);
    auto sourceSurface = SurfaceOver(source);
    Owned<cairo_t> cr(cairo_create(surface.get()));
    // The clip is set in target coordinates before the transform. Without it the padded source
    // would cover the whole target, because the paint below has no bounds of its own.
    cairo_rectangle(cr.get(), dest.x, dest.y, dest.width, dest.height);
    cairo_clip(cr.get());
    // Translating first keeps the offset unscaled. A source 10 pixels wide in a dest of 25 is then
    // scaled by 2.5.
    cairo_translate(cr.get(), dest.x, dest.y);
    cairo_scale(cr.get(), static_cast<double>(dest.width) / source.Width(),
                static_cast<double>(dest.height) / source.Height());
    cairo_set_source_surface(cr.get(), sourceSurface.get(), 0, 0);
    // Padding keeps the edges of a scaled image from fading into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    cairo_paint(cr.get());
    cairo_surface_flush(surface.get());
}

void DrawTextInBox(Image& target, const std::string& text, const Rect& box, const TextStyle& style) {
    if (target.IsEmpty() || text.empty() || box.width <= 0 || box.height <= 0) return;
    auto surface = SurfaceOver(target);
    Owned<cairo_t> cr(cairo_create(surface.get()));
    cairo_rectangle(cr.get(), box.x, box.y, box.width, box.height);
    cairo_clip(cr.get());

    Owned<PangoLayout> layout = LayoutFor(cr.get(), text, style);
    if (style.wrap) {
        pango_layout_set_width(layout.get(), box.width * PANGO_SCALE);
        // Breaks between words where possible, and inside a word that is wider than the box.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    } else {
        // Line feeds no longer start a new line in this mode; the text stays one paragraph.
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    }

    cairo_set_source_rgb(cr.get(), style.colour.red / 255.0, style.colour.green / 255.0, style.colour.blue / 255.0);
    cairo_move_to(cr.get(), box.x, box.y);
    pango_cairo_show_layout(cr.get(), layout.get());
    cairo_surface_flush(surface.get());
}

TextSize MeasureText(const std::string& text, const TextStyle& style) {
    // A context like the one text is drawn on, so the metrics are the same.
    Owned<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    Owned<cairo_t> cr(cairo_create(surface.get()));
    Owned<PangoLayout> layout = LayoutFor(cr.get(), text, style);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // Pango has 1024 units to a pixel, so 12288 gives 12 and 12289 gives 13.
    auto pixels = [](int pangoUnits) { return (pangoUnits + PANGO_SCALE - 1) / PANGO_SCALE; };
    // An empty text still reports the height of a line, which callers can use for spacing.
    return {text.empty() ? 0 : pixels(logical.width), pixels(logical.height)};
}

}  // namespace platform
