#include "platform/gtk/ImageSurface.h"

#include <vector>

namespace platform::gtk {

SurfacePtr SurfaceOf(const Image& image) {
    if (image.IsEmpty()) return nullptr;
    // Cairo only reads the pixels through this surface.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.Pixels()));
    return SurfacePtr(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.Width(), image.Height(),
                                                          image.StrideBytes()));
}

// One rectangle per run of visible pixels in a row: rows are bands of the
// same height, which is the order cairo's regions are built in fastest.
RegionPtr OpaqueRegion(const Image& image, int dx, int dy, std::uint8_t minAlpha) {
    std::vector<cairo_rectangle_int_t> runs;
    for (int y = 0; y < image.Height(); ++y) {
        int x = 0;
        while (x < image.Width()) {
            while (x < image.Width() && image.AlphaAt(x, y) < minAlpha) ++x;
            const int start = x;
            while (x < image.Width() && image.AlphaAt(x, y) >= minAlpha) ++x;
            if (x > start) runs.push_back({start + dx, y + dy, x - start, 1});
        }
    }
    return RegionPtr(cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size())));
}

}  // namespace platform::gtk
