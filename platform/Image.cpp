/*
 * Moves pixels between PNG files and a plain vector through cairo surfaces that live for one call.
 * Loading copies cairo's rows into an Image; saving lends the vector to cairo without a copy. The
 * sized constructor decides which dimensions are accepted, and loading relies on it: a refused
 * size leaves the image empty.
 */
#include "platform/Image.h"

#include <cairo.h>

#include <cstring>
#include <memory>

namespace platform {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Cairo's own limit; a larger PNG is treated as unreadable.
constexpr int kMaxSide = 32767;

}  // namespace

Image::Image(int width, int height) {
    // Returning here leaves the members at their zero defaults, so a refused size is an empty
    // image.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * height, 0);
}

Image Image::LoadPng(const std::string& path) {
    if (path.empty()) return {};
    SurfacePtr surface(cairo_image_surface_create_from_png(path.c_str()));
    // On failure cairo returns a surface in an error state, not null, so the status has to be
    // asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    cairo_surface_flush(surface.get());
    const cairo_format_t format = cairo_image_surface_get_format(surface.get());
    // The copy below takes four bytes per pixel in this channel order; other cairo formats would
    // be misread.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return {};

    Image image(cairo_image_surface_get_width(surface.get()), cairo_image_surface_get_height(surface.get()));
    if (image.IsEmpty()) return {};
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height_; ++y) {
        std::uint32_t* row = image.pixels_.data() + static_cast<std::size_t>(y) * image.width_;
        // Row by row, because cairo's stride may exceed width * 4 while the vector has no gaps:
        // pixel (2, 3) of an image 10 wide is at index 32.
        std::memcpy(row, data + static_cast<std::size_t>(y) * stride, image.StrideBytes());
        if (format == CAIRO_FORMAT_RGB24) {
            // The unused byte of an opaque PNG's pixels is undefined.
            for (int x = 0; x < image.width_; ++x) row[x] |= 0xFF000000u;
        }
    }
    return image;
}

bool Image::SavePng(const std::string& path) const {
    if (IsEmpty()) return false;
    // Cairo only reads the pixels, but its interface is not const.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels_.data()));
    SurfacePtr surface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width_, height_, StrideBytes()));
    return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::uint32_t Image::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

}  // namespace platform
