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

// The runs of visible pixels of each row, read straight off the pixel rows;
// a row with the same runs as the one above makes that band taller, so a
// frame (mostly rows alike) hands cairo a few bands, not a rectangle per run
// per row.
RegionPtr OpaqueRegion(const Image& image, int dx, int dy, std::uint8_t minAlpha) {
    const int width = image.Width();
    const std::uint32_t threshold = static_cast<std::uint32_t>(minAlpha) << 24;
    std::vector<cairo_rectangle_int_t> bands;
    std::size_t bandStart = 0;  // the first rectangle of the band the row may extend
    std::vector<int> runs;      // start, end, ... of the row
    std::vector<int> above;     // the same of the band's rows
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint32_t* row = image.Pixels() + static_cast<std::size_t>(y) * width;
        runs.clear();
        int x = 0;
        while (x < width) {
            while (x < width && row[x] < threshold) ++x;
            const int start = x;
            while (x < width && row[x] >= threshold) ++x;
            if (x > start) {
                runs.push_back(start);
                runs.push_back(x);
            }
        }
        if (!runs.empty() && runs == above && bands.size() > bandStart &&
            bands[bandStart].y + bands[bandStart].height == y + dy) {
            for (std::size_t i = bandStart; i < bands.size(); ++i) ++bands[i].height;
            continue;
        }
        bandStart = bands.size();
        for (std::size_t i = 0; i < runs.size(); i += 2) {
            bands.push_back({runs[i] + dx, y + dy, runs[i + 1] - runs[i], 1});
        }
        above.swap(runs);
    }
    return RegionPtr(cairo_region_create_rectangles(bands.data(), static_cast<int>(bands.size())));
}

}  // namespace platform::gtk
